# Include paths that keep the layers apart. A target that may include "<folder>/..." gets a
# staging directory in the build tree that holds nothing but a link to that one source folder,
# so an include of any other folder of the tree fails to build unless a linked library exposes
# it. Headers stay included as "<folder>/name.hpp".
function(chromyx_expose_folder target scope folder)
    string(REPLACE "/" "_" stage_name ${folder})
    set(stage ${PROJECT_BINARY_DIR}/include/${stage_name})
    get_filename_component(link_parent ${stage}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${link_parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${stage}/${folder} SYMBOLIC)
    target_include_directories(${target} ${scope} ${stage})
endfunction()

# Compiles every header of <folder> and its subfolders on its own with only what <target> exposes and links, so
# that a header reaching up or sideways fails the build even when no source of the folder
# includes it. Headers named after EXCEPT are left out.
function(chromyx_check_headers target folder)
    cmake_parse_arguments(PARSE_ARGV 2 check "" "" EXCEPT)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${folder}
        ${PROJECT_SOURCE_DIR}/${folder}/*.hpp)
    set(sources)
    foreach(header ${headers})
        if(header IN_LIST check_EXCEPT)
            continue()
        endif()
        set(source ${CMAKE_CURRENT_BINARY_DIR}/header_check/${header}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${folder}/${header}\"\n")
        list(APPEND sources ${source})
    endforeach()
    add_library(${target}_header_check OBJECT ${sources})
    target_link_libraries(${target}_header_check PRIVATE ${target})
endfunction()
