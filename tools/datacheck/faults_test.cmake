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
    "INIT: PatchEq.LOW GAIN: ")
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
