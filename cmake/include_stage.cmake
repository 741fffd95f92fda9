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
