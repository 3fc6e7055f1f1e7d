# What the Windows build uses in place of the Linux libraries: the system's own WinHTTP,
# BCrypt and CryptoAPI, utf8proc compiled from Debian's source package, and the headers of
# Debian's nlohmann-json and fmt (fmt header-only).
set(TASK_UTF8PROC_SOURCE "" CACHE PATH "utf8proc's source (scripts/fetch-utf8proc)")
if(NOT EXISTS "${TASK_UTF8PROC_SOURCE}/utf8proc.c")
  message(FATAL_ERROR "TASK_UTF8PROC_SOURCE must name utf8proc's source (scripts/fetch-utf8proc)")
endif()
add_library(utf8proc STATIC ${TASK_UTF8PROC_SOURCE}/utf8proc.c)
target_compile_definitions(utf8proc PUBLIC UTF8PROC_STATIC)
target_include_directories(utf8proc SYSTEM PUBLIC ${TASK_UTF8PROC_SOURCE})

# Only these two header trees of the build machine are seen: /usr/include as a whole holds
# the Linux system headers.
set(TASK_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${TASK_HOST_HEADERS})
foreach(dir nlohmann fmt)
  if(NOT EXISTS ${TASK_HOST_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${TASK_HOST_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()
add_library(taskdeps INTERFACE)
target_include_directories(taskdeps SYSTEM INTERFACE ${TASK_HOST_HEADERS})
target_compile_definitions(taskdeps INTERFACE FMT_HEADER_ONLY UNICODE _UNICODE
                                              WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
target_link_libraries(taskdeps INTERFACE utf8proc winhttp bcrypt crypt32 secur32 ws2_32 shell32 ole32 uuid)
# One self-contained executable: the C++ runtime and winpthreads linked in. Without symbols,
# which a Windows debugger could not read anyway: they make the file thirty times larger and
# every start under wine slower.
add_link_options(-static -s)
# Compiled a few files at a time: each file spends most of its compile time in the same
# library headers, and the Windows build has to fit beside the Linux one in CI.
set(CMAKE_UNITY_BUILD ON)
# There every source is an included file, so GCC takes the anonymous-namespace members of its
# classes for a header's.
add_compile_options(-Wno-subobject-linkage)
