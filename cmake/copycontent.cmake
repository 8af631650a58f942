# Copies the content tree into the program folder, file by file, replacing only files whose
# content differs: an unchanged file keeps its time, so the binary twins the program wrote beside
# it stay current and the next start takes them. Run as: cmake -DSRC=<content> -DDST=<bin> -P this.
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(f IN LISTS files)
  get_filename_component(folder "${DST}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${SRC}/${f}" "${DST}/${f}" ONLY_IF_DIFFERENT)
endforeach()
