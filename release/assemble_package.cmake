# Assembles the player's package from a built plugin: run with cmake -P.
#
#   PLUGIN_DLL       the built plugin DLL
#   INI_WRITER       the tool that writes the default settings file with the plugin's own code
#   README_TEXT_WRITER  the tool that writes the README's tables from the plugin's own code
#   EMULATOR         what runs the tool on this machine (empty when it runs natively)
#   STRIP            the target's strip program
#   ZIP              the zip program
#   README_TEMPLATE  the player's README, with @VERSION@, @GAME_VERSIONS@ and @KEY_CODE_TABLE@
#                    still in it
#   VERSION          the project's version
#   PACKAGE_NAME     name of the package folder and of the archive
#   OUTPUT_DIR       where the folder and the archive go
#
# Result: OUTPUT_DIR/PACKAGE_NAME/ holding ChromyxCars.dll, ChromyxCars.ini and README.txt,
# and OUTPUT_DIR/PACKAGE_NAME.zip holding the same three files.

cmake_minimum_required(VERSION 3.20)

foreach(var PLUGIN_DLL INI_WRITER README_TEXT_WRITER STRIP ZIP README_TEMPLATE VERSION PACKAGE_NAME OUTPUT_DIR)
    if("${${var}}" STREQUAL "")
        message(FATAL_ERROR "assemble_package: ${var} is not set")
    endif()
endforeach()

set(folder ${OUTPUT_DIR}/${PACKAGE_NAME})
set(archive ${OUTPUT_DIR}/${PACKAGE_NAME}.zip)
set(log ${OUTPUT_DIR}/${PACKAGE_NAME}.log)
set(files ChromyxCars.dll ChromyxCars.ini README.txt)

# Start from nothing, so a file left from an earlier run can never be shipped.
file(REMOVE_RECURSE ${folder})
file(REMOVE ${archive} ${log})
file(MAKE_DIRECTORY ${folder})

# Runs one step with its output in the log file: a daemon the step starts (the Wine server)
# would keep a pipe open and hang the caller.
function(run_step what)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${folder}
                    INPUT_FILE /dev/null OUTPUT_FILE ${log} ERROR_FILE ${log}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        file(READ ${log} output)
        message(FATAL_ERROR "assemble_package: ${what} failed (${result}):\n${output}")
    endif()
endfunction()

file(COPY_FILE ${PLUGIN_DLL} ${folder}/ChromyxCars.dll)
run_step("stripping the plugin" ${STRIP} --strip-all ChromyxCars.dll)

if(NOT DEFINED ENV{WINEDEBUG})
    set(ENV{WINEDEBUG} -all)
endif()
run_step("writing the default settings file" ${EMULATOR} ${INI_WRITER} ChromyxCars.ini)

# The README's tables, written into the folder and taken out again before it is zipped.
function(readme_text what out_var)
    run_step("writing the README's ${what}" ${EMULATOR} ${README_TEXT_WRITER} ${what} readme.part)
    file(READ ${folder}/readme.part text)
    file(REMOVE ${folder}/readme.part)
    string(REGEX REPLACE "\n$" "" text "${text}")
    # configure_file sets the line ends of the template's own lines only.
    string(REPLACE "\n" "\r\n" text "${text}")
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()
readme_text(game-versions GAME_VERSIONS)
readme_text(key-codes KEY_CODE_TABLE)

configure_file(${README_TEMPLATE} ${folder}/README.txt @ONLY NEWLINE_STYLE CRLF)

# Flat archive: the player copies each file where README.txt says. -X leaves out
# Unix owners and permissions, which mean nothing to the player.
run_step("zipping the package" ${ZIP} -q -X ${archive} ${files})

file(REMOVE ${log})
message(STATUS "Package: ${folder}")
message(STATUS "Archive: ${archive}")
