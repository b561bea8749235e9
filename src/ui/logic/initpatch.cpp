#include "ui/logic/initpatch.h"

#include "params/spec.h"
#include "util/once.h"

namespace zelvane::ui::initpatch {
namespace {

using J = Json;

Table fixed_blocks() {
    return {
        {"PatchComp",
         {{"TYPE", "X-COMP"},
          {"SUSTAIN", 50},
          {"ATTACK", 50},
          {"LEVEL", 60},
          {"TONE", 0},
          {"RATIO", "INF:1"},
          {"DIRECT MIX", 0}}},
        {"PatchDist",
         {{"TYPE", "X-OD"},
          {"DRIVE", 50},
          {"TONE", 0},
          {"LEVEL", 50},
          {"BOTTOM", 0},
          {"DIRECT MIX", 0},
          {"SOLO SW", "OFF"},
          {"SOLO LEVEL", 50}}},
        {"PatchPreamp",
         {{"TYPE", "NATURAL"},
          {"GAIN", 50},
          {"SAG", 0},
          {"RESONANCE", 0},
          {"LEVEL", 50},
          {"BASS", 50},
          {"MIDDLE", 50},
          {"TREBLE", 50},
          {"PRESENCE", 0},
          {"BRIGHT", "OFF"},
          {"GAIN SW", "MIDDLE"},
          {"SOLO SW", "OFF"},
          {"SOLO LEVEL", 50}}},
        {"PatchEq",
         {{"TYPE", "PARAMETRIC"},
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
          {"LEVEL", "0dB"}}},
        {"PatchDelay",
         {{"TIME", 400},
          {"FEEDBACK", 30},
          {"HIGH CUT", "FLAT"},
          {"EFFECT LEVEL", 50},
          {"DIRECT LEVEL", 100}}},
        {"PatchChorus",
         {{"TYPE", "STEREO 2"},
          {"RATE", 40},
          {"DEPTH", 40},
          {"PRE-DELAY", "4.0ms"},
          {"EFFECT LEVEL", 100},
          {"WAVEFORM", "TRI"},
          {"LOW CUT", "FLAT"},
          {"HIGH CUT", "FLAT"},
          {"DIRECT LEVEL", 100}}},
        {"PatchReverb",
         {{"TYPE", "HALL2"},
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
          {"DIRECT LEVEL", 100}}},
        {"PatchMstDelay",
         {{"TYPE", "MONO"},
          {"TIME", 400},
          {"FEEDBACK", 30},
          {"HIGH CUT", "FLAT"},
          {"EFFECT LEVEL", 50},
          {"MOD RATE", 50},
          {"MOD DEPTH", 0},
          {"DUCK SENS", 50},
          {"DUCK PRE DEPTH", 0},
          {"DUCK POST DEPTH", 0},
          {"DIRECT LEVEL", 100}}},
        {"PatchFx", {{"TYPE", "PHASER"}}},
        {"PatchFxPhaser",
         {{"TYPE", "PRIME"},
          {"STAGE", "4 STAGE"},
          {"RATE", 50},
          {"DEPTH", 50},
          {"RESONANCE", 0},
          {"MANUAL", 50},
          {"WAVEFORM", "TRI"},
          {"STEP RATE", "OFF"},
          {"BI-PHASE", "OFF"},
          {"SEPARATION", 0},
          {"LOW DAMP", -50},
          {"HIGH DAMP", -50},
          {"LOW CUT", "FLAT"},
          {"HIGH CUT", "FLAT"},
          {"EFFECT LEVEL", 100},
          {"DIRECT MIX", 0}}},
        {"PatchFxChorus",
         {{"TYPE", "PRIME"},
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
          {"PREAMP SW", "OFF"},
          {"PREAMP GAIN", 50},
          {"PREAMP LEVEL", 50}}},
        {"PatchFxComp",
         {{"TYPE", "X-COMP"},
          {"SUSTAIN", 50},
          {"ATTACK", 50},
          {"LEVEL", 60},
          {"TONE", 0},
          {"RATIO", "INF:1"},
          {"DIRECT MIX", 0}}},
        {"PatchFxDist",
         {{"TYPE", "X-OD"},
          {"DRIVE", 50},
          {"TONE", 0},
          {"LEVEL", 50},
          {"BOTTOM", 0},
          {"DIRECT MIX", 0},
          {"SOLO SW", "OFF"},
          {"SOLO LEVEL", 50}}},
        {"PatchFxFlanger",
         {{"RATE", 20},
          {"DEPTH", 70},
          {"RESONANCE", 70},
          {"MANUAL", 60},
          {"TURBO", "OFF"},
          {"WAVEFORM", "TRI"},
          {"STEP RATE", "OFF"},
          {"SEPARATION", 0},
          {"EFFECT LEVEL", 100},
          {"LOW DAMP", -40},
          {"HIGH DAMP", -40},
          {"LOW CUT", "80.0Hz"},
          {"HIGH CUT", "10.0kHz"},
          {"DIRECT MIX", 0}}},
        {"PatchFxTremolo",
         {{"RATE", 85},
          {"DEPTH", 50},
          {"WAVEFORM", 50},
          {"EFFECT LEVEL", 100},
          {"TRIGGER", "ON"},
          {"RISE TIME", 0},
          {"DIRECT MIX", 0}}},
        {"PatchFxVibrato",
         {{"RATE", 80},
          {"DEPTH", 20},
          {"COLOR", 0},
          {"EFFECT LEVEL", 100},
          {"TRIGGER", "ON"},
          {"RISE TIME", 30},
          {"DIRECT MIX", 0}}},
        {"PatchFxOctave",
         {{"TYPE", "POLY"},
          {"-2OCT", 60},
          {"-1OCT", 40},
          {"DIRECT LEVEL", 100},
          {"RANGE", 100},
          {"OCTAVE LEVEL", 30}}},
        {"PatchFxTWah",
         {{"FILTER MODE", "BPF"},
          {"POLARITY", "UP"},
          {"SENS", 50},
          {"FREQUENCY", 50},
          {"RESONANCE", 50},
          {"DECAY", 50},
          {"EFFECT LEVEL", 100},
          {"DIRECT MIX", 0}}},
        {"PatchFxAWah",
         {{"FILTER MODE", "BPF"},
          {"RATE", 50},
          {"DEPTH", 50},
          {"EFFECT LEVEL", 100},
          {"FREQUENCY", 50},
          {"RESONANCE", 50},
          {"WAVEFORM", "SINE"},
          {"DIRECT MIX", 0}}},
        {"PatchFxHarmonist",
         {{"VOICE", "1VOICE"},
          {"HR1:HARMONY", "-3rd"},
          {"HR1:LEVEL", 100},
          {"HR1:PRE-DELAY", 0},
          {"HR1:FEEDBACK", 0},
          {"DIRECT LEVEL", 100},
          {"HR2:HARMONY", "+1oct"},
          {"HR2:LEVEL", 100},
          {"HR2:PRE-DELAY", 0}}},
        {"PatchFxPitchShift",
         {{"VOICE", "1VOICE"},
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
          {"PS2:LEVEL", 100}}},
        {"PatchFxRotary",
         {{"SPEED SELECT", "FAST"},
          {"SLOW RATE", 50},
          {"FAST RATE", 50},
          {"EFFECT LEVEL", 100},
          {"RISE TIME", 50},
          {"FALL TIME", 50},
          {"MIC DISTANCE", 100},
          {"DRIVE", 0},
          {"DIRECT MIX", 0}}},
    };
}

Table build_table() {
    Table t = fixed_blocks();
    auto [common, sys2, led, assign] = _ctl_exp();
    t.insert_or_assign("PatchCommon", std::move(common));
    t.insert_or_assign("SysControl2", std::move(sys2));
    t.insert_or_assign("PatchLed", std::move(led));
    t.insert_or_assign("PatchAssign", std::move(assign));
    t.insert_or_assign("PatchEfct", _efct());
    Values efct2;
    for (int n = 1; n <= 3; ++n)
        for (const char* path : {"A", "B"})
            efct2.insert_or_assign("MIX" + std::to_string(n) + " " + path + " LEVEL", J(100));
    t.insert_or_assign("PatchEfct2", std::move(efct2));
    return t;
}

util::BuildOnce<Values>& prefs_slot() {
    static util::BuildOnce<Values> slot;
    return slot;
}

}  // namespace

Values _efct() {
    Values v = {
        {"MASTER:PATCH LEVEL", 100},
        {"MASTER:BPM", 120.0},
        {"MASTER:KEY", "C(Am)"},
        {"MASTER:AMP CTL1", "OFF"},
        {"MASTER:AMP CTL2", "OFF"},
        {"MASTER:CARRYOVER", "ON"},
        {"BASS MODE", "OFF"},
        {"CONTROL/ASSIGN:TEMPO HOLD", "OFF"},
        {"FX EXPANSION", "OFF"},
        {"MAIN CH SELECT", "L"},
        {"SUB CH SELECT", "L"},
        {"FOOT VOLUME:PEDAL POSITION", 100},
        {"FOOT VOLUME:VOLUME MIN", 0},
        {"FOOT VOLUME:VOLUME MAX", 100},
        {"FOOT VOLUME:VOLUME CURVE", "NORMAL"},
        {"LOOPER:PLAY LEVEL", 100},
        {"SEND/RETURN 1/2:STEREO LINK", "OFF"},
    };
    for (int n = 1; n <= 3; ++n) {
        const std::string div = "DIV" + std::to_string(n), mix = "MIX" + std::to_string(n);
        v.insert_or_assign(div + ":MODE", J("SINGLE"));
        v.insert_or_assign(div + ":CH SELECT", J("A"));
        v.insert_or_assign(mix + ":MODE", J("STEREO"));
        v.insert_or_assign(mix + ":SPREAD", J(0));
        v.insert_or_assign(mix + ":A/B BALANCE", J("100:100"));
        for (const std::string path : {"A", "B"}) {
            const std::string p = div + " " + path;
            v.insert_or_assign(p + ":DYNAMIC", J("OFF"));
            v.insert_or_assign(p + ":DYNA SENS", J(50));
            v.insert_or_assign(p + ":FILTER", J("OFF"));
            // The unit's own name for this one cutoff lacks " FREQ".
            const bool short_name = n == 3 && path == "B";
            v.insert_or_assign(p + (short_name ? ":CUTOFF" : ":CUTOFF FREQ"), J("800Hz"));
        }
    }
    for (int k = 1; k <= 2; ++k) {
        const std::string sr = "SEND/RETURN " + std::to_string(k);
        v.insert_or_assign(sr + ":MODE", J("NORMAL"));
        v.insert_or_assign(sr + ":SEND LEVEL", J(100));
        v.insert_or_assign(sr + ":RETURN LEVEL", J(100));
        v.insert_or_assign(sr + ":ADJUST", J(0));
    }
    for (const std::string out : {"MAIN", "SUB"}) {
        v.insert_or_assign(out + ":STEREO LINK", J("ON"));
        for (const std::string side : {"L", "R"}) {
            const std::string p = out + " " + side;
            v.insert_or_assign(p + ":SP TYPE", J("ORIGINAL"));
            v.insert_or_assign(p + ":MIC TYPE", J("DYN57"));
            v.insert_or_assign(p + ":MIC DISTANCE", J("SHORT"));
            v.insert_or_assign(p + ":MIC LEVEL", J(100));
            v.insert_or_assign(p + ":DIRECT MIX", J(0));
        }
    }
    return v;
}

std::array<Values, 4> _ctl_exp() {
    Values common;
    for (int k = 1; k <= 5; ++k)
        common.insert_or_assign("Num" + std::to_string(k) + " Function", J(std::to_string(k)));
    const std::pair<const char*, const char*> functions[] = {
        {"CNum Function", "OFF"},       {"BankDown Function", "BANK DOWN"},
        {"BankUp Function", "BANK UP"}, {"Ctl1 Function", "DIV1 CH.SEL"},
        {"Ctl2 Function", "MST DLY"},   {"Ctl3 Function", "TUNER"},
        {"Exp1Sw Function", "PFX"},     {"Exp1 Function", "FV/PEDAL FX"},
        {"Ctl4 Function", "OFF"},       {"Ctl5 Function", "OFF"},
        {"Ctl6 Function", "OFF"},       {"Ctl7 Function", "OFF"},
        {"Exp2 Function", "OFF"},       {"Exp3 Function", "OFF"},
    };
    for (const auto& [name, value] : functions) common.insert_or_assign(name, J(value));
    // The expression pedals have a function but no mode.
    for (const char* sw : {"Num1", "Num2", "Num3", "Num4", "Num5", "CNum", "BankDown", "BankUp",
                           "Ctl1", "Ctl2", "Ctl3", "Exp1Sw", "Ctl4", "Ctl5", "Ctl6", "Ctl7"})
        common.insert_or_assign(std::string(sw) + " Mode", J("TOGGLE"));
    for (int k = 1; k <= 4; ++k) {
        const std::string m = "PATCH MIDI " + std::to_string(k) + ":";
        for (const char* off : {"CH", "PC#", "BANK MSB", "BANK LSB"})
            common.insert_or_assign(m + off, J("OFF"));
        common.insert_or_assign(m + "CC1#", J("OFF"));
        common.insert_or_assign(m + "CC1 VALUE", J(0));
        common.insert_or_assign(m + "CC2#", J("OFF"));
        common.insert_or_assign(m + "CC2 VALUE", J(0));
    }

    Values sys2;
    const char* manual[] = {"DISTORTION 1", "FX1", "FX2", "FX3", "CHORUS"};
    for (int k = 1; k <= 5; ++k) {
        const std::string p = "MANUAL NUM" + std::to_string(k) + " ";
        sys2.insert_or_assign(p + "FUNCTION", J(manual[k - 1]));
        sys2.insert_or_assign(p + "MODE", J("TOGGLE"));
        sys2.insert_or_assign(p + "PREFERENCE", J("PATCH"));
    }

    Values led;
    for (const char* name :
         {"NUM1 ON", "NUM2 ON", "NUM3 ON", "NUM4 ON", "NUM5 ON", "BANKDOWN ON", "BANKUP ON",
          "CTL1 ON", "CTL2 ON", "CTL3 ON", "EXP1 SW ON", "CUR NUM ON"})
        led.insert_or_assign(name, J("AUTO"));

    Values assign = {{"SW", "OFF"}, {"TARGET", 8}, {"SOURCE", "CTL1"}, {"MODE", "TOGGLE"}};
    return {std::move(common), std::move(sys2), std::move(led), std::move(assign)};
}

const Values& _prefs() {
    return prefs_slot().get([] {
        auto prefs = std::make_unique<Values>();
        const params::spec::ParamDatabase& db = params::spec::load_spec();
        static const std::string suffix = " PREFERENCE";
        if (const params::spec::Block* block = db.get("SysControl"))
            for (const auto& [name, entry] : *block)
                if (name.size() >= suffix.size() &&
                    name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                    prefs->insert_or_assign(name, J("PATCH"));
        return prefs;
    });
}

const Table& INIT() {
    static const Table table = build_table();
    return table;
}

std::optional<Json> init_value(const std::string& block, const std::string& name) {
    const Values* values = block == "SysControl" ? &_prefs() : INIT().get(block);
    if (values == nullptr) return std::nullopt;
    if (const Json* v = values->get(name)) return *v;
    return std::nullopt;
}

namespace testing {
void reset_prefs() {
    prefs_slot().reset_for_tests();
}
}  // namespace testing

}  // namespace zelvane::ui::initpatch
