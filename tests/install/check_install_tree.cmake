# Installs a build into a fresh prefix and checks what lands where: the executable, the manual
# page, the three completion scripts where each shell looks for them, the licence and the
# README; each script is exactly what the installed `task completion SHELL` prints, and the
# page describes the command tree.
# Usage: cmake -DBUILD=DIR -DPREFIX=DIR -P check_install_tree.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
set(expected
    bin/task
    share/bash-completion/completions/task
    share/doc/task/LICENSE
    share/doc/task/README.md
    share/fish/vendor_completions.d/task.fish
    share/man/man1/task.1
    share/zsh/vendor-completions/_task)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

foreach(pair "bash;share/bash-completion/completions/task" "zsh;share/zsh/vendor-completions/_task"
             "fish;share/fish/vendor_completions.d/task.fish")
  list(GET pair 0 shell)
  list(GET pair 1 file)
  execute_process(COMMAND ${PREFIX}/bin/task completion ${shell} OUTPUT_VARIABLE printed
                  COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${PREFIX}/${file} script)
  if(NOT script STREQUAL printed)
    message(FATAL_ERROR "${file} is not what `task completion ${shell}` prints")
  endif()
endforeach()

execute_process(COMMAND ${PREFIX}/bin/task version OUTPUT_VARIABLE version
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "task " "" version "${version}")
file(READ ${PREFIX}/share/man/man1/task.1 page)
foreach(part ".TH \"TASK\" 1 \"\" \"task ${version}\"" ".SH NAME\ntask \\- CLI for managing personal tasks\n"
        ".SS \"task project share [project] [email or @handle]\"" ".SS \"task completion [bash|zsh|fish]\""
        ".SS \"task update\"\nUpdate CLI to the latest version\n")
  string(FIND "${page}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page lacks: ${part}")
  endif()
endforeach()
string(FIND "${page}" "admin" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the manual page shows the hidden admin commands")
endif()
