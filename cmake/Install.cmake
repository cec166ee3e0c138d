# What "cmake --install" puts under the prefix: the tool, its manual page,
# completion for bash, zsh and fish, and the documents. The test fixtures and
# the static library stay in the build.
install(TARGETS ravlin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_file(doc/ravlin.1.in ${PROJECT_BINARY_DIR}/ravlin.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ravlin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The folders each shell searches under a prefix; the Debian package moves the
# zsh file to the one that Debian's zsh searches under /usr.
install(FILES completions/ravlin.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ravlin)
install(FILES completions/_ravlin DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
install(FILES completions/ravlin.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# The copyright file names ICU only where ICU is linked in. (The Debian
# package leaves LICENSE out: its copyright file points at Debian's copy.)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(RAVLIN_STATIC_ICU)
  install(FILES doc/copyright-static-icu DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
else()
  install(FILES doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

if(BUILD_TESTING)
  # Each exits 77, a skip, where a shell or formatter it needs is not installed
  # (scripts/setup.sh --package installs them).
  add_test(NAME manual.lint COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_manual.sh ${PROJECT_BINARY_DIR}/ravlin.1)
  add_test(NAME completion COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_completion.sh ${PROJECT_SOURCE_DIR}/completions)
  set_tests_properties(manual.lint completion PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
