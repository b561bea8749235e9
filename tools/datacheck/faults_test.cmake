# Proves that datacheck finds faults: copies the real DATA folder, breaks it
# in several independent ways and expects one report line for each.
#
#   cmake -DDATACHECK=<exe> -DDATA=<data dir> -DWORK=<scratch dir> -P faults_test.cmake

file(REMOVE_RECURSE "${WORK}")
file(COPY "${DATA}/" DESTINATION "${WORK}" FOLLOW_SYMLINK_CHAIN)

function(edit rel from to)
  file(READ "${WORK}/${rel}" text)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "fault not applied: '${from}' not found in ${rel}")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE "${WORK}/${rel}" "${text}")
endfunction()

# Two parameters on one byte.
edit(specs/PatchComp.json "\"SUSTAIN\": {\"offset\": [0, 2]" "\"SUSTAIN\": {\"offset\": [0, 1]")
# A value range that its labels no longer fill evenly.
edit(specs/PatchEq.json "\"LOW GAIN\": {\"offset\": [0, 3], \"value_range\": [0, 40]"
     "\"LOW GAIN\": {\"offset\": [0, 3], \"value_range\": [0, 30]")
# A value too wide for its bytes.
edit(specs/PatchNs.json "\"THRESHOLD\": {\"offset\": [0, 1], \"value_range\": [0, 100]"
     "\"THRESHOLD\": {\"offset\": [0, 1], \"value_range\": [0, 200]")
# An instance without a location.
edit(specs/Patch.json " \"eq4\": {\"table\": \"PatchEq\", \"address\": [28, 0]},\n" "")
# A system block on top of another.
edit(system_blocks.json "\"SysMidi\": [6144, 1, 0]" "\"SysMidi\": [2050, 1, 0]")
# A model mark for a parameter that does not exist.
edit(model_marks.json "\"PatchEfct\": {\"ROUTING\": \"core\"}" "\"PatchEfct\": {\"ROUTING\": \"core\", \"NOPE\": \"gt1000\"}")
# A SEND jack setting the chain view names, renamed.
edit(specs/SysInOut.json "\"SUB OUT AUX MUTE\": 2" "\"SUB AUX MUTE\": 2")
# A liveset block outside the patch.
edit(tsl_blocks.json "\"User_patch%led\": {\"addr\": \"10 00 02 00\"" "\"User_patch%led\": {\"addr\": \"11 00 02 00\"")
# Greying rules: a trigger and a target at no parameter, a value the trigger
# never takes, a flag that is no truth value, block bytes the loader refuses.
edit(disable_rules.json "{\"trigger\": \"pedalFx|1\"" "{\"trigger\": \"pedalFx|9\"")
edit(disable_rules.json "\"fx4Dist|7\": true" "\"fx4Dist|30\": true")
edit(disable_rules.json "{\"trigger\": \"dist2|7\", \"values\": {\"0\":"
     "{\"trigger\": \"dist2|7\", \"values\": {\"5\":")
edit(disable_rules.json "\"default\": {\"preampB|13\": false}" "\"default\": {\"preampB|13\": 0}")
edit(disable_rules.json "\"fx3Humanizer\": \"10 00 4B 10\"" "\"fx3Humanizer\": \"10 00 4B GG\"")
# Screen tables: a key at no parameter, a break past its text, a value twice
# and one the parameter lacks in an order, an unknown double-click kind.
edit(two_line.json "\"33559553\": {\"PITCH SHIFTER\"" "\"33559554\": {\"PITCH SHIFTER\"")
edit(two_line.json "\"MASTERING FX\": 10}" "\"MASTERING FX\": 12}")
edit(param_order.json "[0, 31, 1, 2," "[0, 31, 31, 2,")
edit(param_order.json "32, 33]" "32, 99]")
edit(dial_kinds.json "\"33572227\": \"none\"" "\"33572228\": \"none\"")
edit(dial_kinds.json "\"33558672\": \"list\"" "\"33558672\": \"pad\"")
# Number-pad dials: a span that is not the knob's count, an address at no
# parameter, a letter without a pad type, a dial of four elements.
edit(numpad_dials.json "[0, 120, \"numpad\", null" "[0, 127, \"numpad\", null")
edit(numpad_dials.json "[-24, 24, \"numpad\", null, 33559048]" "[-24, 24, \"numpad\", null, 33559049]")
edit(numpad_dials.json "[1, 100, \"numpad\", \"D\"" "[1, 100, \"numpad\", \"X\"")
edit(numpad_dials.json "[400, 2500, \"numpad\", \"D\", 33556482]" "[400, 2500, \"numpad\", \"D\"]")
# Assign targets: a TARGET value given twice, an address at no parameter.
edit(assign_targets.json "{\"value\":2,\"category\":\"COMPRESSOR\"" "{\"value\":1,\"category\":\"COMPRESSOR\"")
edit(assign_targets.json "\"name\":\"SUSTAIN\",\"kind\":\"num\",\"addr\":33556738" "\"name\":\"SUSTAIN\",\"kind\":\"num\",\"addr\":268435455")
# An effect type the knob tables name that the database no longer has.
edit(specs/PatchReverb.json "\"TERA ECHO\": 9" "\"TERRA ECHO\": 9")

execute_process(COMMAND "${DATACHECK}" "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "datacheck passed a broken DATA folder:\n${out}")
endif()
foreach(expected
    "specs/PatchComp.json: TYPE: overlaps SUSTAIN"
    "specs/PatchEq.json: LOW GAIN: range label -20dB-+20dB has no regular step"
    "specs/PatchNs.json: THRESHOLD: hi 200 does not fit 1 byte(s)"
    "PatchEq[4]: has no location"
    "system_blocks.json: SysMidi[1]: overlaps SysControl[1]"
    "model_marks.json: PatchEfct.NOPE: no such parameter"
    "tsl_blocks.json: User_patch%led: address 11 00 02 00 lies in no temporary section"
    "specs/SysInOut.json: SEND2 SETTING: has no label SUB OUT AUX MUTE"
    "INIT: PatchEq.LOW GAIN: "
    "disable_rules.json: pedalFx|9: no parameter starts there"
    "disable_rules.json: fx4Dist|30: no parameter starts there"
    "disable_rules.json: rules[2].values.5: no raw value of PatchDist[2].SOLO SW"
    "disable_rules.json: rules[3].default preampB|13: flag is not true or false"
    "disable_rules.json: load: "
    "two_line.json: 33559554: no parameter starts at 10 00 28 02"
    "two_line.json: 33561601.MASTERING FX: break 12 is not inside the text"
    "param_order.json: 33559553: 31 given twice"
    "param_order.json: 33559553: 99 is no raw value of PatchFx[1].TYPE"
    "dial_kinds.json: 33572228: no parameter starts at 10 01 0B 04"
    "dial_kinds.json: 33558672: kind \"pad\" is not \"none\", \"list\" or \"numpad\""
    "numpad_dials.json: dials.amp_gain: span 128 is not the count of PatchPreamp[1].GAIN (121)"
    "numpad_dials.json: dials.pfx_pitch_max: no parameter starts at 10 00 24 09"
    "numpad_dials.json: dials.rev_time: pad letter X is not in types"
    "numpad_dials.json: dials.bpm: not [minimum, maximum, kind, letter, address]"
    "numpad_dials.json: load: "
    "assign_targets.json: targets.1: value given twice"
    "assign_targets.json: targets.1: no parameter starts at"
    "typemap: PatchReverb TERA ECHO: PatchReverb.TYPE has no such label")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "datacheck did not report '${expected}':\n${out}")
  endif()
endforeach()

# A file that is not JSON is reported, not a crash.
file(WRITE "${WORK}/specs/PatchComp.json" "{ not json")
execute_process(COMMAND "${DATACHECK}" "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${out}" "the program's loader refuses the data" at)
if(NOT rc EQUAL 1 OR at EQUAL -1)
  message(FATAL_ERROR "unreadable spec file not reported (exit ${rc}):\n${out}${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
