# Run by CPack on the staged files of the Debian package, before it packs them:
# the manual page compressed as Debian's policy has it, the zsh completion in
# the folder that Debian's zsh searches under /usr (site-functions is only
# searched under /usr/local there), the program stripped as dh_strip strips
# it, the licence in the copyright file only (Debian keeps the Apache licence
# in /usr/share/common-licenses), the changelog made from NEWS.md, and
# lintian's overrides for ICU's words when ICU is linked in.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
if(CPACK_PACKAGE_CONTACT STREQUAL "")
  # NOTICE keeps the line whole; an error's text would be wrapped.
  message(NOTICE "ravlin: no maintainer for the package: set RAVLIN_PACKAGE_MAINTAINER, or DEBFULLNAME and DEBEMAIL, and configure again")
  message(FATAL_ERROR "no maintainer")
endif()

# The Debian changelog, one entry a release of NEWS.md, newest first: each
# "- " line of a release an item, wrapped within 80 columns, dated by the
# release's day.
function(ravlin_debian_changelog news release contact out)
  # Read whole and split by hand: a ";" in the text must not split a line.
  file(READ "${news}" content)
  string(REPLACE ";" "@semicolon@" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(text "")
  set(version "")
  set(item "")
  set(date "")
  # A sentinel heading closes the last release.
  list(APPEND lines "## 0 (1970-01-01)")
  foreach(line IN LISTS lines)
    if(line MATCHES "^- " OR line MATCHES "^## " OR line STREQUAL "")
      if(NOT item STREQUAL "")
        string(REGEX REPLACE "  +" " " item "${item}")
        string(REPLACE " " ";" words "${item}")
        set(wrapped "  *")
        set(width 3)
        foreach(word IN LISTS words)
          string(LENGTH "${word}" length)
          math(EXPR next "${width} + 1 + ${length}")
          if(next GREATER 79 AND width GREATER 4)
            string(APPEND wrapped "\n    ${word}")
            math(EXPR width "4 + ${length}")
          else()
            string(APPEND wrapped " ${word}")
            set(width ${next})
          endif()
        endforeach()
        string(APPEND text "${wrapped}\n")
        set(item "")
      endif()
    endif()
    if(line MATCHES "^## ([0-9][^ ]*) \\(([0-9-]+)\\)$")
      if(NOT version STREQUAL "")
        execute_process(COMMAND date -u -R -d "${date}" OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE
          RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR "NEWS.md: ${version} has no day that date reads (${date})")
        endif()
        string(APPEND text "\n -- ${contact}  ${stamp}\n")
      endif()
      set(version "${CMAKE_MATCH_1}")
      set(date "${CMAKE_MATCH_2}")
      if(NOT version STREQUAL "0")
        if(text STREQUAL "" AND NOT version STREQUAL release)
          message(FATAL_ERROR "NEWS.md begins with ${version}, not with this release, ${release}")
        endif()
        if(NOT text STREQUAL "")
          string(APPEND text "\n")
        endif()
        string(APPEND text "ravlin (${version}-1) unstable; urgency=medium\n\n")
      endif()
    elseif(line MATCHES "^- (.*)$")
      set(item "${CMAKE_MATCH_1}")
    elseif(NOT item STREQUAL "" AND line MATCHES "^  +(.*)$")
      string(APPEND item " ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(text STREQUAL "")
    message(FATAL_ERROR "NEWS.md holds no release")
  endif()
  string(REPLACE "@semicolon@" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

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
  ravlin_debian_changelog("${CPACK_RAVLIN_NEWS}" "${CPACK_PACKAGE_VERSION}" "${CPACK_PACKAGE_CONTACT}" changelog)
  file(WRITE "${doc}/changelog.Debian" "${changelog}")
  execute_process(COMMAND gzip -9nf "${doc}/changelog.Debian" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${doc}/changelog.Debian failed")
  endif()
  get_filename_component(share "${doc}/../.." ABSOLUTE)
  if(CPACK_RAVLIN_STATIC_ICU)
    # ICU's own words, linked in: a property value alias of Unicode's
    # (Line_Break=Inseperable) and a fragment in ICU's code.
    file(MAKE_DIRECTORY "${share}/lintian/overrides")
    file(WRITE "${share}/lintian/overrides/ravlin"
      "# Words of ICU's, which is linked in.\n"
      "ravlin: spelling-error-in-binary Inseperable Inseparable [usr/bin/ravlin]\n"
      "ravlin: spelling-error-in-binary enty entry [usr/bin/ravlin]\n")
  endif()
endforeach()
