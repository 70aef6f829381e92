# The window, the same on every system, on the back end of the dialog layer
# that the including file names (VEXMORA_UI_BACKEND: qt or win32). One folder,
# one library, each folder globbed, each library on the ones below it:
#   src/res/       vexmora_res: the program's dialog templates, strings and
#                  images, which the layer looks up by number
#   src/ui/ and src/ui/<back end>/
#                  vexmora_ui: the dialog layer's neutral core and the back end
#                  beneath it that gives the primitives
#   src/controls/  vexmora_controls: the link label
#   src/editor/    vexmora_editor: the "EDID Code" editor
#   src/app/       vexmora_app: the application, the main window, the summary
#                  window (main.cpp: the program)
function(vexmora_folder_library name)
  set(globs "")
  foreach(folder ${ARGN})
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  list(FILTER sources EXCLUDE REGEX "/src/app/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_compile_options(${name} PRIVATE ${VEXMORA_WARNINGS})
endfunction()

# The resources see only the layer's interface; the layer links them, as a
# program's module carries the resources its framework loads.
vexmora_folder_library(vexmora_res src/res)
target_include_directories(vexmora_res PUBLIC src/res PRIVATE src/ui)
target_link_libraries(vexmora_res PRIVATE vexmora_platform)

vexmora_folder_library(vexmora_ui src/ui src/ui/${VEXMORA_UI_BACKEND})
target_include_directories(vexmora_ui PUBLIC src/ui PRIVATE src/ui/${VEXMORA_UI_BACKEND})
target_link_libraries(vexmora_ui PUBLIC vexmora_platform vexmora_res)

vexmora_folder_library(vexmora_controls src/controls)
target_include_directories(vexmora_controls PUBLIC src/controls)
target_link_libraries(vexmora_controls PUBLIC vexmora_ui)

vexmora_folder_library(vexmora_editor src/editor)
target_include_directories(vexmora_editor PUBLIC src/editor)
target_link_libraries(vexmora_editor PUBLIC vexmora_ui vexmora_edid)

vexmora_folder_library(vexmora_app src/app)
target_include_directories(vexmora_app PUBLIC src/app)
target_link_libraries(vexmora_app PUBLIC vexmora_editor vexmora_controls vexmora_base)
