# Second compiler: clang for 32-bit Windows, on the MinGW-w64 i686 (posix threads) headers and
# libraries that the main toolchain uses, linked with lld. It checks that the code is not tied
# to one compiler; the tested build stays the MinGW one (mingw-i686.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(chromyx_clang_target i686-w64-windows-gnu)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_C_COMPILER_TARGET ${chromyx_clang_target})
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET ${chromyx_clang_target})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

# The MinGW g++ knows where its headers and libraries are: ask it rather than spell out
# version-numbered paths.
set(chromyx_mingw_gxx i686-w64-mingw32-g++-posix)
execute_process(COMMAND ${chromyx_mingw_gxx} -print-libgcc-file-name
                OUTPUT_VARIABLE chromyx_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE chromyx_result)
if(NOT chromyx_result EQUAL 0)
    message(FATAL_ERROR "${chromyx_mingw_gxx} not found (scripts/setup.sh installs it)")
endif()
get_filename_component(chromyx_gcc_lib_dir ${chromyx_libgcc} DIRECTORY)
execute_process(COMMAND ${chromyx_mingw_gxx} -print-file-name=include
                OUTPUT_VARIABLE chromyx_gcc_builtin_include OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(chromyx_gcc_builtin_include ${chromyx_gcc_builtin_include} REALPATH)

# g++'s include search list, less its compiler-specific headers (clang brings its own): the
# C++ library's folders and the MinGW-w64 headers.
execute_process(COMMAND ${chromyx_mingw_gxx} -x c++ -E -v -
                INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE chromyx_search)
string(REGEX MATCH "search starts here:\n(.*)\nEnd of search list" chromyx_search
       "${chromyx_search}")
string(REGEX REPLACE "\n *" ";" chromyx_search "${CMAKE_MATCH_1}")
set(chromyx_cxx_includes)
set(chromyx_c_include)
foreach(dir IN LISTS chromyx_search)
    string(STRIP "${dir}" dir)
    if(dir STREQUAL "" OR dir MATCHES "starts here:$")
        continue()
    endif()
    get_filename_component(dir ${dir} REALPATH)
    if(dir MATCHES "/c\\+\\+(/|$)")
        list(APPEND chromyx_cxx_includes ${dir})
    elseif(NOT dir STREQUAL chromyx_gcc_builtin_include AND
           NOT dir STREQUAL "${chromyx_gcc_builtin_include}-fixed")
        set(chromyx_c_include ${dir})
    endif()
endforeach()
if(chromyx_cxx_includes STREQUAL "" OR chromyx_c_include STREQUAL "")
    message(FATAL_ERROR "no C++ library or MinGW-w64 headers in ${chromyx_mingw_gxx}'s search list")
endif()

# As sysroot, the MinGW-w64 folder gives clang its headers (searched after clang's own, as
# they must be) and keeps the build machine's /usr/include out. Clang finds no C++ library
# there, so g++'s goes in front, where a C++ library's headers belong.
get_filename_component(CMAKE_SYSROOT ${chromyx_c_include} DIRECTORY)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${chromyx_cxx_includes})

# g++ -posix links the threads library by itself; clang must be told (lld takes archives in
# any order, so the flag may come before the objects).
set(chromyx_clang_link "-fuse-ld=lld -L${chromyx_gcc_lib_dir} -lpthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${chromyx_clang_link})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${chromyx_clang_link})
set(CMAKE_MODULE_LINKER_FLAGS_INIT ${chromyx_clang_link})

set(CMAKE_FIND_ROOT_PATH ${CMAKE_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
