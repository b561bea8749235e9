#pragma once

// Names and numbers that other parts of the program rely on and that the
// DATA folder must therefore hold. The checker proves each of them.

#include <string>
#include <utility>
#include <vector>

namespace zelvane::datacheck {

// System blocks in use.
inline const std::vector<std::string>& system_blocks_in_use() {
    static const std::vector<std::string> rows = {
        "SystemCommon", "SysCommon", "SysControl",   "SysControl2",  "SysMidi",       "SysInOut",
        "SysEfct",      "SysPitch",  "SysSetupTemp", "SysSetupEfct", "SysInputSelect"};
    return rows;
}

// The fields of an assign, in the order the assign editor names them.
inline const std::vector<std::string>& assign_fields() {
    static const std::vector<std::string> rows = {"SW",
                                                  "SOURCE",
                                                  "MODE",
                                                  "TARGET",
                                                  "TARGET MIN",
                                                  "TARGET MAX",
                                                  "ACT RANGE LO",
                                                  "ACT RANGE HI",
                                                  "INT PEDAL TRIGGER",
                                                  "INT PEDAL TIME",
                                                  "INT PEDAL CURVE",
                                                  "WAVE RATE",
                                                  "WAVE FORM",
                                                  "MIDI CH",
                                                  "MIDI CC#",
                                                  "MIDI CC VALUE MIN",
                                                  "MIDI CC VALUE MAX",
                                                  "MIDI PC#",
                                                  "MIDI BANK MSB",
                                                  "MIDI BANK LSB"};
    return rows;
}

// (block, parameter) pairs named elsewhere in the program.
inline const std::vector<std::pair<std::string, std::string>>& named_params() {
    static const std::vector<std::pair<std::string, std::string>> rows = {
        {"SystemCommon", "Patch Number"},
        {"PatchEfct", "CONTROL/ASSIGN:INPUT SENS"},
        {"PatchEfct", "SEND/RETURN 1:ON/OFF"},
        {"PatchEfct", "SEND/RETURN 2:ON/OFF"},
        {"PatchEfct", "MAIN L:MIC POSITION"},
        {"PatchEfct", "MAIN:STEREO LINK"},
        {"PatchEfct", "SUB:STEREO LINK"},
        {"PatchEfct", "SEND/RETURN 1/2:STEREO LINK"},
        {"PatchMstDelay2", "TIMEx2"},
        {"PatchMstDelay2", "FILTER"},
        {"PatchMstDelay2", "DELAY PHASE"},
        {"PatchMstDelay2", "FBK PHASE"},
        {"PatchDelay", "D2 TIME"},
        {"PatchDelay", "D2 FEEDBACK"},
        {"PatchDelay", "D2 HIGH CUT"},
        {"PatchDelay", "D2 EFFECT LEVEL"},
        {"PatchMstDelay", "DUAL:MODE"},
        {"PatchMstDelay", "D1 TYPE"},
        {"PatchMstDelay", "D2 TYPE"},
        {"PatchMstDelay", "TWIST:MODE"},
        {"PatchMstDelay", "SELECTOR"},
        {"PatchReverb", "TYPE 1"},
        {"PatchReverb", "TYPE 2"},
        {"PatchReverb", "MODE"},
        {"SysPitch", "REFERENCE PITCH"},
        {"SysPitch", "TUNER OUTPUT"},
        {"SysPitch", "POLY TUNER TYPE"},
        {"SysPitch", "POLY TUNER OFFSET"},
        {"SysSetupTemp", "STRINGNUM"},
        {"SysSetupTemp", "NOTENAME"},
        {"SysSetupTemp", "CENTOFFSET"},
        {"SysSetupTemp", "MODE"},
        {"SysInOut", "VAVA OUTPUT SELECT"},
        {"SysInOut", "VAVA OUTPUT SELECT (SubOutLOutputSelect)"},
        {"SysInOut", "DRY:TO EFX"},
        {"SysInOut", "DRY:OUT"},
        {"SysInOut", "MAIN:EFX OUT"},
        {"SysInOut", "MAIN:MIX LEVEL"},
        {"SysEfct", "BASS MODE"},
        {"SysControl", "INPUT SETTING"},
        {"SysControl", "MODE SWITCH"},
    };
    return rows;
}

}  // namespace zelvane::datacheck
