#pragma once

// The display values of the unit's INIT PATCH, block by block, as the
// program's INIT table gives them. The generator writes them into the
// initial bytes of the liveset blocks; the data checker proves that every
// block, parameter and value of it exists in the data and converts.
// (Kept here until the program's own table is available to the tools.)

#include <string>
#include <vector>

#include "util/json.h"

namespace zelvane::datagen {

struct InitRow {
    std::string block;
    std::string param;
    Json value;
};

inline std::vector<InitRow> init_rows() {
    std::vector<InitRow> rows;
    auto add = [&](const std::string& block,
                   std::initializer_list<std::pair<const char*, Json>> items) {
        for (const auto& [name, value] : items) rows.push_back({block, name, value});
    };
    const Json OFF = "OFF", ON = "ON";
    add("PatchComp", {{"TYPE", "X-COMP"},
                      {"SUSTAIN", 50},
                      {"ATTACK", 50},
                      {"LEVEL", 60},
                      {"TONE", 0},
                      {"RATIO", "INF:1"},
                      {"DIRECT MIX", 0}});
    add("PatchDist", {{"TYPE", "X-OD"},
                      {"DRIVE", 50},
                      {"TONE", 0},
                      {"LEVEL", 50},
                      {"BOTTOM", 0},
                      {"DIRECT MIX", 0},
                      {"SOLO SW", OFF},
                      {"SOLO LEVEL", 50}});
    add("PatchPreamp", {{"TYPE", "NATURAL"},
                        {"GAIN", 50},
                        {"SAG", 0},
                        {"RESONANCE", 0},
                        {"LEVEL", 50},
                        {"BASS", 50},
                        {"MIDDLE", 50},
                        {"TREBLE", 50},
                        {"PRESENCE", 0},
                        {"BRIGHT", OFF},
                        {"GAIN SW", "MIDDLE"},
                        {"SOLO SW", OFF},
                        {"SOLO LEVEL", 50}});
    add("PatchEq", {{"TYPE", "PARAMETRIC"},
                    {"LOW CUT", "FLAT"},
                    {"LOW GAIN", "0dB"},
                    {"LOW-MID FREQ", "500Hz"},
                    {"LOW-MID Q", "1"},
                    {"LOW-MID GAIN", "0dB"},
                    {"HIGH-MID FREQ", "4.00kHz"},
                    {"HIGH-MID Q", "1"},
                    {"HIGH-MID GAIN", "0dB"},
                    {"HIGH GAIN", "0dB"},
                    {"HIGH CUT", "FLAT"},
                    {"LEVEL", "0dB"}});
    add("PatchDelay", {{"TIME", 400},
                       {"FEEDBACK", 30},
                       {"HIGH CUT", "FLAT"},
                       {"EFFECT LEVEL", 50},
                       {"DIRECT LEVEL", 100}});
    add("PatchChorus", {{"TYPE", "STEREO 2"},
                        {"RATE", 40},
                        {"DEPTH", 40},
                        {"PRE-DELAY", "4.0ms"},
                        {"EFFECT LEVEL", 100},
                        {"WAVEFORM", "TRI"},
                        {"LOW CUT", "FLAT"},
                        {"HIGH CUT", "FLAT"},
                        {"DIRECT LEVEL", 100}});
    add("PatchReverb", {{"TYPE", "HALL2"},
                        {"TIME", "2.6s"},
                        {"TONE", 0},
                        {"DENSITY", 5},
                        {"EFFECT LEVEL", 25},
                        {"PRE-DELAY", 30},
                        {"LOW CUT", "125Hz"},
                        {"HIGH CUT", "8.00kHz"},
                        {"LOW DAMP", 0},
                        {"HIGH DAMP", 0},
                        {"MOD RATE", 50},
                        {"MOD DEPTH", 0},
                        {"DUCK SENS", 50},
                        {"DUCK PRE DEPTH", 0},
                        {"DUCK POST DEPTH", 0},
                        {"DIRECT LEVEL", 100}});
    add("PatchMstDelay", {{"TYPE", "MONO"},
                          {"TIME", 400},
                          {"FEEDBACK", 30},
                          {"HIGH CUT", "FLAT"},
                          {"EFFECT LEVEL", 50},
                          {"MOD RATE", 50},
                          {"MOD DEPTH", 0},
                          {"DUCK SENS", 50},
                          {"DUCK PRE DEPTH", 0},
                          {"DUCK POST DEPTH", 0},
                          {"DIRECT LEVEL", 100}});
    add("PatchFx", {{"TYPE", "PHASER"}});
    add("PatchFxPhaser", {{"TYPE", "PRIME"},
                          {"STAGE", "4 STAGE"},
                          {"RATE", 50},
                          {"DEPTH", 50},
                          {"RESONANCE", 0},
                          {"MANUAL", 50},
                          {"WAVEFORM", "TRI"},
                          {"STEP RATE", OFF},
                          {"BI-PHASE", OFF},
                          {"SEPARATION", 0},
                          {"LOW DAMP", -50},
                          {"HIGH DAMP", -50},
                          {"LOW CUT", "FLAT"},
                          {"HIGH CUT", "FLAT"},
                          {"EFFECT LEVEL", 100},
                          {"DIRECT MIX", 0}});
    add("PatchFxChorus", {{"TYPE", "PRIME"},
                          {"RATE", 40},
                          {"DEPTH", 40},
                          {"EFFECT LEVEL", 100},
                          {"PRE-DELAY", "4.0ms"},
                          {"WAVEFORM", "TRI"},
                          {"LOW CUT", "FLAT"},
                          {"HIGH CUT", "FLAT"},
                          {"SWEETNESS", 50},
                          {"BELL", 50},
                          {"OUTPUT MODE", "MONO"},
                          {"DIRECT LEVEL", 100},
                          {"PREAMP SW", OFF},
                          {"PREAMP GAIN", 50},
                          {"PREAMP LEVEL", 50}});
    add("PatchFxComp", {{"TYPE", "X-COMP"},
                        {"SUSTAIN", 50},
                        {"ATTACK", 50},
                        {"LEVEL", 60},
                        {"TONE", 0},
                        {"RATIO", "INF:1"},
                        {"DIRECT MIX", 0}});
    add("PatchFxDist", {{"TYPE", "X-OD"},
                        {"DRIVE", 50},
                        {"TONE", 0},
                        {"LEVEL", 50},
                        {"BOTTOM", 0},
                        {"DIRECT MIX", 0},
                        {"SOLO SW", OFF},
                        {"SOLO LEVEL", 50}});
    add("PatchFxFlanger", {{"RATE", 20},
                           {"DEPTH", 70},
                           {"RESONANCE", 70},
                           {"MANUAL", 60},
                           {"TURBO", OFF},
                           {"WAVEFORM", "TRI"},
                           {"STEP RATE", OFF},
                           {"SEPARATION", 0},
                           {"EFFECT LEVEL", 100},
                           {"LOW DAMP", -40},
                           {"HIGH DAMP", -40},
                           {"LOW CUT", "80.0Hz"},
                           {"HIGH CUT", "10.0kHz"},
                           {"DIRECT MIX", 0}});
    add("PatchFxTremolo", {{"RATE", 85},
                           {"DEPTH", 50},
                           {"WAVEFORM", 50},
                           {"EFFECT LEVEL", 100},
                           {"TRIGGER", ON},
                           {"RISE TIME", 0},
                           {"DIRECT MIX", 0}});
    add("PatchFxVibrato", {{"RATE", 80},
                           {"DEPTH", 20},
                           {"COLOR", 0},
                           {"EFFECT LEVEL", 100},
                           {"TRIGGER", ON},
                           {"RISE TIME", 30},
                           {"DIRECT MIX", 0}});
    add("PatchFxOctave", {{"TYPE", "POLY"},
                          {"-2OCT", 60},
                          {"-1OCT", 40},
                          {"DIRECT LEVEL", 100},
                          {"RANGE", 100},
                          {"OCTAVE LEVEL", 30}});
    add("PatchFxTWah", {{"FILTER MODE", "BPF"},
                        {"POLARITY", "UP"},
                        {"SENS", 50},
                        {"FREQUENCY", 50},
                        {"RESONANCE", 50},
                        {"DECAY", 50},
                        {"EFFECT LEVEL", 100},
                        {"DIRECT MIX", 0}});
    add("PatchFxAWah", {{"FILTER MODE", "BPF"},
                        {"RATE", 50},
                        {"DEPTH", 50},
                        {"EFFECT LEVEL", 100},
                        {"FREQUENCY", 50},
                        {"RESONANCE", 50},
                        {"WAVEFORM", "SINE"},
                        {"DIRECT MIX", 0}});
    add("PatchFxHarmonist", {{"VOICE", "1VOICE"},
                             {"HR1:HARMONY", "-3rd"},
                             {"HR1:LEVEL", 100},
                             {"HR1:PRE-DELAY", 0},
                             {"HR1:FEEDBACK", 0},
                             {"DIRECT LEVEL", 100},
                             {"HR2:HARMONY", "+1oct"},
                             {"HR2:LEVEL", 100},
                             {"HR2:PRE-DELAY", 0}});
    add("PatchFxPitchShift", {{"VOICE", "1VOICE"},
                              {"PS1:PITCH", 0},
                              {"PS1:MODE", "MEDIUM"},
                              {"PS1:FINE", 10},
                              {"PS1:PRE-DELAY", 0},
                              {"PS1:LEVEL", 100},
                              {"PS1:FEEDBACK", 0},
                              {"DIRECT LEVEL", 100},
                              {"PS2:PITCH", 0},
                              {"PS2:MODE", "MEDIUM"},
                              {"PS2:FINE", -10},
                              {"PS2:PRE-DELAY", 0},
                              {"PS2:LEVEL", 100}});
    add("PatchFxRotary", {{"SPEED SELECT", "FAST"},
                          {"SLOW RATE", 50},
                          {"FAST RATE", 50},
                          {"EFFECT LEVEL", 100},
                          {"RISE TIME", 50},
                          {"FALL TIME", 50},
                          {"MIC DISTANCE", 100},
                          {"DRIVE", 0},
                          {"DIRECT MIX", 0}});

    // PatchCommon: control functions and modes, then the patch MIDI messages.
    for (int n = 1; n <= 5; ++n)
        rows.push_back({"PatchCommon", "Num" + std::to_string(n) + " Function", std::to_string(n)});
    add("PatchCommon", {{"CNum Function", OFF},
                        {"BankDown Function", "BANK DOWN"},
                        {"BankUp Function", "BANK UP"},
                        {"Ctl1 Function", "DIV1 CH.SEL"},
                        {"Ctl2 Function", "MST DLY"},
                        {"Ctl3 Function", "TUNER"},
                        {"Exp1Sw Function", "PFX"},
                        {"Exp1 Function", "FV/PEDAL FX"},
                        {"Ctl4 Function", OFF},
                        {"Ctl5 Function", OFF},
                        {"Ctl6 Function", OFF},
                        {"Ctl7 Function", OFF},
                        {"Exp2 Function", OFF},
                        {"Exp3 Function", OFF}});
    for (const char* c : {"Num1", "Num2", "Num3", "Num4", "Num5", "CNum", "BankDown", "BankUp",
                          "Ctl1", "Ctl2", "Ctl3", "Exp1Sw", "Ctl4", "Ctl5", "Ctl6", "Ctl7"})
        rows.push_back({"PatchCommon", std::string(c) + " Mode", "TOGGLE"});
    for (int k = 1; k <= 4; ++k) {
        const std::string p = "PATCH MIDI " + std::to_string(k) + ":";
        add("PatchCommon", {{(p + "CH").c_str(), OFF}});
        for (const char* s : {"PC#", "BANK MSB", "BANK LSB", "CC1#"})
            rows.push_back({"PatchCommon", p + s, OFF});
        rows.push_back({"PatchCommon", p + "CC1 VALUE", 0});
        rows.push_back({"PatchCommon", p + "CC2#", OFF});
        rows.push_back({"PatchCommon", p + "CC2 VALUE", 0});
    }
    const char* manual[] = {"DISTORTION 1", "FX1", "FX2", "FX3", "CHORUS"};
    for (int k = 1; k <= 5; ++k) {
        const std::string p = "MANUAL NUM" + std::to_string(k);
        rows.push_back({"SysControl2", p + " FUNCTION", manual[k - 1]});
        rows.push_back({"SysControl2", p + " MODE", "TOGGLE"});
        rows.push_back({"SysControl2", p + " PREFERENCE", "PATCH"});
    }
    for (const char* s : {"NUM1 ON", "NUM2 ON", "NUM3 ON", "NUM4 ON", "NUM5 ON", "BANKDOWN ON",
                          "BANKUP ON", "CTL1 ON", "CTL2 ON", "CTL3 ON", "EXP1 SW ON", "CUR NUM ON"})
        rows.push_back({"PatchLed", s, "AUTO"});
    add("PatchAssign", {{"SW", OFF}, {"TARGET", 8}, {"SOURCE", "CTL1"}, {"MODE", "TOGGLE"}});

    // PatchEfct: master settings, dividers and mixers, send/returns, outputs.
    add("PatchEfct", {{"MASTER:PATCH LEVEL", 100},
                      {"MASTER:BPM", 120.0},
                      {"MASTER:KEY", "C(Am)"},
                      {"MASTER:AMP CTL1", OFF},
                      {"MASTER:AMP CTL2", OFF},
                      {"MASTER:CARRYOVER", ON},
                      {"BASS MODE", OFF},
                      {"CONTROL/ASSIGN:TEMPO HOLD", OFF},
                      {"FX EXPANSION", OFF},
                      {"MAIN CH SELECT", "L"},
                      {"SUB CH SELECT", "L"},
                      {"FOOT VOLUME:PEDAL POSITION", 100},
                      {"FOOT VOLUME:VOLUME MIN", 0},
                      {"FOOT VOLUME:VOLUME MAX", 100},
                      {"FOOT VOLUME:VOLUME CURVE", "NORMAL"},
                      {"LOOPER:PLAY LEVEL", 100},
                      {"SEND/RETURN 1/2:STEREO LINK", OFF}});
    for (int n = 1; n <= 3; ++n) {
        const std::string d = "DIV" + std::to_string(n), m = "MIX" + std::to_string(n);
        rows.push_back({"PatchEfct", d + ":MODE", "SINGLE"});
        rows.push_back({"PatchEfct", d + ":CH SELECT", "A"});
        rows.push_back({"PatchEfct", m + ":MODE", "STEREO"});
        rows.push_back({"PatchEfct", m + ":SPREAD", 0});
        rows.push_back({"PatchEfct", m + ":A/B BALANCE", "100:100"});
        for (const char* path : {"A", "B"}) {
            const std::string p = d + " " + path + ":";
            rows.push_back({"PatchEfct", p + "DYNAMIC", OFF});
            rows.push_back({"PatchEfct", p + "DYNA SENS", 50});
            rows.push_back({"PatchEfct", p + "FILTER", OFF});
            rows.push_back(
                {"PatchEfct", p + (n == 3 && path[0] == 'B' ? "CUTOFF" : "CUTOFF FREQ"), "800Hz"});
        }
    }
    for (int k = 1; k <= 2; ++k) {
        const std::string p = "SEND/RETURN " + std::to_string(k) + ":";
        rows.push_back({"PatchEfct", p + "MODE", "NORMAL"});
        rows.push_back({"PatchEfct", p + "SEND LEVEL", 100});
        rows.push_back({"PatchEfct", p + "RETURN LEVEL", 100});
        rows.push_back({"PatchEfct", p + "ADJUST", 0});
    }
    for (const char* out : {"MAIN", "SUB"}) {
        rows.push_back({"PatchEfct", std::string(out) + ":STEREO LINK", ON});
        for (const char* side : {"L", "R"}) {
            const std::string p = std::string(out) + " " + side + ":";
            rows.push_back({"PatchEfct", p + "SP TYPE", "ORIGINAL"});
            rows.push_back({"PatchEfct", p + "MIC TYPE", "DYN57"});
            rows.push_back({"PatchEfct", p + "MIC DISTANCE", "SHORT"});
            rows.push_back({"PatchEfct", p + "MIC LEVEL", 100});
            rows.push_back({"PatchEfct", p + "DIRECT MIX", 0});
        }
    }
    for (const char* s : {"MIX1 A LEVEL", "MIX1 B LEVEL", "MIX2 A LEVEL", "MIX2 B LEVEL",
                          "MIX3 A LEVEL", "MIX3 B LEVEL"})
        rows.push_back({"PatchEfct2", s, 100});
    return rows;
}

}  // namespace zelvane::datagen
