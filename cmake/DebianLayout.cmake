# Run by CPack on the staged files of the Debian package, before it packs them:
# the manual page compressed as Debian's policy has it, the zsh completion in
# the folder that Debian's zsh searches under /usr (site-functions is only
# searched under /usr/local there), the program stripped as dh_strip strips
# it, the licence in the copyright file only (Debian keeps the Apache licence
# in /usr/share/common-licenses), and a changelog entry for this version with
# lintian's one override.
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

file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/ravlin")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_RAVLIN_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip ${program} failed")
  endif()
endforeach()

file(GLOB_RECURSE licences "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/ravlin/LICENSE")
file(REMOVE ${licences})

file(GLOB_RECURSE copyrights "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/ravlin/copyright")
foreach(copyright IN LISTS copyrights)
  get_filename_component(doc "${copyright}" DIRECTORY)
  set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
  file(WRITE "${doc}/changelog.Debian"
    "ravlin (${version}) unstable; urgency=medium\n\n"
    "  * Release ${CPACK_PACKAGE_VERSION}.\n\n"
    " -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_RAVLIN_CHANGELOG_DATE}\n")
  execute_process(COMMAND gzip -9nf "${doc}/changelog.Debian" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${doc}/changelog.Debian failed")
  endif()
  # Lintian expects a first Debian upload to close the bug that asked for the
  # package; this package is made by its own developers, and asks for none.
  get_filename_component(share "${doc}/../.." ABSOLUTE)
  set(overrides
    "# Built by ravlin's own developers, not uploaded to Debian: no bug asked for it.\n"
    "ravlin: initial-upload-closes-no-bugs\n")
  if(CPACK_RAVLIN_STATIC_ICU)
    # ICU's own words, linked in: a property value alias of Unicode's
    # (Line_Break=Inseperable) and a fragment in ICU's code.
    list(APPEND overrides
      "# Words of ICU's, which is linked in.\n"
      "ravlin: spelling-error-in-binary Inseperable Inseparable [usr/bin/ravlin]\n"
      "ravlin: spelling-error-in-binary enty entry [usr/bin/ravlin]\n")
  endif()
  list(JOIN overrides "" overrides)
  file(WRITE "${share}/lintian/overrides/ravlin" "${overrides}")
endforeach()
