# What `cmake --install` puts where, and the Debian package made from it by CPack.
include(GNUInstallDirs)

install(TARGETS task RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page and the completion scripts are written at build time by a program built
# around the same command tree as `task`, so they always describe this very build. A cross
# build cannot run it: the Windows package carries neither.
if(NOT CMAKE_CROSSCOMPILING)
  set(TASK_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
  set(TASK_DOCS_FILES ${TASK_DOCS_DIR}/task.1 ${TASK_DOCS_DIR}/task.bash ${TASK_DOCS_DIR}/_task
                      ${TASK_DOCS_DIR}/task.fish)
  add_executable(taskdocs cli/cmd/taskdocs/main.cpp)
  target_link_libraries(taskdocs PRIVATE taskcore)
  add_custom_command(OUTPUT ${TASK_DOCS_FILES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TASK_DOCS_DIR}
    COMMAND taskdocs ${TASK_DOCS_DIR}
    DEPENDS taskdocs
    COMMENT "Writing the manual page and the completion scripts"
    VERBATIM)
  add_custom_target(docs ALL DEPENDS ${TASK_DOCS_FILES})
  install(FILES ${TASK_DOCS_DIR}/task.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Where each shell looks for completions that come with a package.
  install(FILES ${TASK_DOCS_DIR}/task.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME task)
  install(FILES ${TASK_DOCS_DIR}/_task DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  install(FILES ${TASK_DOCS_DIR}/task.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
endif()

# The Debian package (cpack -G DEB in the build folder). Its dependencies are declared by
# hand: besides what the executable links (ldd), it opens libcurl and OpenSSL when it first
# needs them, which no tool that reads the executable can see.
set(CPACK_PACKAGE_NAME task)
set(CPACK_PACKAGE_VERSION ${TASK_VERSION})
set(CPACK_PACKAGE_CONTACT "task maintainers <task@varnow.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console client for the varnow task service")
set(CPACK_PACKAGE_DESCRIPTION
    "One-shot commands, a full-screen board, an MCP server for AI assistants, self-update and\nshell completion for tasks and projects kept in the hosted service.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12), libfmt9 (>= 9.1.0), libutf8proc2 (>= 2.6.0), libcurl4 (>= 7.88.1), libssl3 (>= 3.0.0), ca-certificates")
# Debian's taskwarrior installs /usr/bin/task, its bash and zsh completions and a task(1)
# manual page: the two cannot be installed together, and installing this one takes those
# paths over.
set(CPACK_DEBIAN_PACKAGE_CONFLICTS taskwarrior)
set(CPACK_DEBIAN_PACKAGE_REPLACES taskwarrior)
set(CPACK_GENERATOR DEB)
include(CPack)
