# Run with "cmake -P" at build time: makes an object file holding ICU's data
# cut down to what ravlin asks of ICU, to link in place of libicudata.a, whose
# 30 MB are mostly locales, converters and time zones that ravlin never reads.
#   -DARCHIVE=.../libicudata.a -DOUTPUT=.../icudt72_dat.o -DENTRY=icudt72
#   -DWORK=folder -DAR=ar -DOBJCOPY=objcopy -DICUPKG=icupkg -DGENCCODE=genccode
#
# Kept: the character names (\N{...} and \p{Name=...} in a pattern), the emoji
# and layout properties and the NFKC tables that \p{...} can name (the other
# properties, case folding and NFC are compiled into libicuuc), and the whole
# break-iteration tree: (?w) in a pattern turns on Unicode word boundaries,
# which need the rules and, for scripts written without spaces, the
# dictionaries. icupkg refuses to write a package where a kept item needs a
# dropped one, so a cut too deep fails here, not at run time.
foreach(var ARCHIVE OUTPUT ENTRY WORK AR OBJCOPY ICUPKG GENCCODE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "FilterIcuData.cmake: ${var} is not set")
  endif()
endforeach()

set(keep
  unames.icu
  uemoji.icu
  ulayout.icu
  nfkc.nrm
  nfkc_cf.nrm)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " line "${ARGN}")
    message(FATAL_ERROR "${line} failed (${status}):\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# The archive holds one object whose read-only section is the .dat package.
run("${AR}" t "${ARCHIVE}")
string(STRIP "${run_output}" members)
string(REPLACE "\n" ";" members "${members}")
list(LENGTH members count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${ARCHIVE} holds ${count} members, not the one data object: ${members}")
endif()
run("${AR}" x "${ARCHIVE}" ${members})
# icupkg wants the file named as the package's items are prefixed (icudt72l).
string(REGEX REPLACE "_dat\\.o$" "" package "${members}")
run("${OBJCOPY}" -O binary --only-section=.rodata ${members} ${package}.dat)

run("${ICUPKG}" -l ${package}.dat)
string(STRIP "${run_output}" items)
string(REPLACE "\n" ";" items "${items}")
set(drop)
foreach(item IN LISTS items)
  if(item MATCHES "^brkitr/")
    continue()
  endif()
  list(FIND keep "${item}" found)
  if(found EQUAL -1)
    list(APPEND drop "${item}")
  endif()
endforeach()
foreach(item IN LISTS keep)
  list(FIND items "${item}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "ICU's data in ${ARCHIVE} has no ${item}")
  endif()
endforeach()
list(JOIN drop "\n" drop_text)
file(WRITE "${WORK}/drop.txt" "${drop_text}\n")
file(MAKE_DIRECTORY "${WORK}/filtered")
run("${ICUPKG}" -r drop.txt ${package}.dat filtered/${package}.dat)

# An ELF object of the archive's own machine, exporting ENTRY_dat as the
# archive did, with the note that asks for no executable stack (genccode
# writes none, and the linker would warn and make the stack executable); then
# it is renamed into place, so that a failed run leaves no half-made output
# for the next build to trust.
file(MAKE_DIRECTORY "${WORK}/object")
run("${GENCCODE}" --object --match-arch ${members} --entrypoint "${ENTRY}" --skip-dll-export
  --destdir object filtered/${package}.dat)
file(GLOB made "${WORK}/object/*.o")
list(LENGTH made count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "genccode made ${count} objects: ${made}")
endif()
run("${OBJCOPY}" --add-section .note.GNU-stack=/dev/null
  --set-section-flags .note.GNU-stack=contents,readonly "${made}" data.o)
file(RENAME "${WORK}/data.o" "${OUTPUT}")
