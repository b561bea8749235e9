#pragma once

// Tables of the AI prompt that other modules share.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace zelvane::params::prompt {

// The TYPE label of an FX block -> the FX type sub-block holding that type's
// parameters.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 34> FX_TYPE_BLOCK = {{
    {"TOUCH WAH", "PatchFxTWah"},
    {"AUTO WAH", "PatchFxAWah"},
    {"PHASER", "PatchFxPhaser"},
    {"FLANGER", "PatchFxFlanger"},
    {"HARMONIST", "PatchFxHarmonist"},
    {"PITCH SHIFTER", "PatchFxPitchShift"},
    {"OCTAVE", "PatchFxOctave"},
    {"TREMOLO", "PatchFxTremolo"},
    {"VIBRATO", "PatchFxVibrato"},
    {"ROTARY", "PatchFxRotary"},
    {"CLASSIC-VIBE", "PatchFxCVibe"},
    {"CHORUS", "PatchFxChorus"},
    {"COMPRESSOR", "PatchFxComp"},
    {"DISTORTION", "PatchFxDist"},
    {"PAN", "PatchFxPan"},
    {"SLICER", "PatchFxSlicer"},
    {"RING MOD", "PatchFxRingMod"},
    {"SLOW GEAR", "PatchFxSlowGear"},
    {"SOUND HOLD", "PatchFxSoundHold"},
    {"S-BEND", "PatchFxSBend"},
    {"OVERTONE", "PatchFxOvertone"},
    {"HUMANIZER", "PatchFxHumanizer"},
    {"FEEDBACKER", "PatchFxFeedbacker"},
    {"DEFRETTER", "PatchFxDefretter"},
    {"SITAR SIM", "PatchFxSitarSim"},
    {"AC GUITAR SIM", "PatchFxAGSim"},
    {"AC RESONANCE", "PatchFxAcReso"},
    {"CHORUS BASS", "PatchFxChorusBass"},
    {"DEFRETTER BASS", "PatchFxDefretterBass"},
    {"FLANGER BASS", "PatchFxFlangerBass"},
    {"OCTAVE BASS", "PatchFxOctaveBass"},
    {"SLOW GEAR BASS", "PatchFxSlowGearBass"},
    {"TOUCH WAH BASS", "PatchFxTWahBass"},
    {"MASTERING FX", "PatchFxMasteringFx"},
}};

// The sub-block of an FX TYPE label, or none for a label the table lacks.
constexpr std::optional<std::string_view> fx_type_block(std::string_view label) {
    for (const auto& [type, sub] : FX_TYPE_BLOCK)
        if (type == label) return sub;
    return std::nullopt;
}

}  // namespace zelvane::params::prompt
