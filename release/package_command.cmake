# The command that assembles the player's package, shared by the release target and the
# package test.

set(CHROMYX_PACKAGE_NAME ChromyxCars-${PROJECT_VERSION})
find_program(CHROMYX_ZIP zip)
if(NOT CHROMYX_ZIP)
    message(WARNING "zip not found: the package cannot be assembled (scripts/setup.sh installs it)")
endif()

# Sets out_var to the command that writes the package folder and archive into output_dir.
function(chromyx_package_command out_var output_dir)
    set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    set(${out_var}
        ${CMAKE_COMMAND}
        -DPLUGIN_DLL=$<TARGET_FILE:ChromyxCars>
        -DINI_WRITER=$<TARGET_FILE:chromyx_write_default_ini>
        -DREADME_TEXT_WRITER=$<TARGET_FILE:chromyx_write_readme_text>
        -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
        -DSTRIP=${CMAKE_STRIP}
        -DZIP=${CHROMYX_ZIP}
        -DREADME_TEMPLATE=${here}/README.txt.in
        -DVERSION=${PROJECT_VERSION}
        -DPACKAGE_NAME=${CHROMYX_PACKAGE_NAME}
        -DOUTPUT_DIR=${output_dir}
        -P ${here}/assemble_package.cmake
        PARENT_SCOPE)
endfunction()
