cmake_minimum_required(VERSION 3.20)
# The art step's copy: the rendered story pictures that LIST names (relative names, one a line) go
# from FROM into TO, which is emptied first; what FROM holds beyond the list (the pictures of sources
# since removed or renamed) is dropped, so neither folder keeps a stale picture.
file(STRINGS ${LIST} names)
file(REMOVE_RECURSE ${TO})
file(GLOB_RECURSE present RELATIVE ${FROM} ${FROM}/*.png)
foreach(name ${present})
  if(NOT name IN_LIST names)
    file(REMOVE ${FROM}/${name})
  endif()
endforeach()
foreach(name ${names})
  get_filename_component(folder ${TO}/${name} DIRECTORY)
  file(COPY ${FROM}/${name} DESTINATION ${folder})
endforeach()
