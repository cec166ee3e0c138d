# Run by CPack on the staged files of the Debian package, before it packs them:
# the manual page compressed as Debian's policy has it, and the zsh completion
# in the folder that Debian's zsh searches under /usr (site-functions is only
# searched under /usr/local there).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/ravlin.1")
foreach(page IN LISTS pages)
  # -n keeps the name and time out of the archive, so that builds repeat.
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed")
  endif()
endforeach()

file(GLOB_RECURSE zsh_files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/zsh/site-functions/_ravlin")
foreach(file IN LISTS zsh_files)
  get_filename_component(site "${file}" DIRECTORY)
  get_filename_component(zsh "${site}" DIRECTORY)
  file(MAKE_DIRECTORY "${zsh}/vendor-completions")
  file(RENAME "${file}" "${zsh}/vendor-completions/_ravlin")
  file(GLOB left "${site}/*")
  if(NOT left)
    file(REMOVE_RECURSE "${site}")
  endif()
endforeach()
