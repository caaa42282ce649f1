# cmake -DBUILD=<build tree> -DWORK=<scratch folder> -DCONFIGURED=<machine settings folder of the
#       configured prefix> -DLIBDIR=<lib folder under a prefix> -P install_prefix_check.cmake
# An install to another prefix (cmake --install --prefix, and staged under DESTDIR) registers the
# breed, the reader and the report style sheet in that prefix's machine-wide settings, naming the
# files where that prefix holds them, and leaves the configured prefix's settings alone.
set(settings Velmora/Corvalen/1.0/settings.ini)
set(before "absent")
if(EXISTS ${CONFIGURED}/settings.ini)
  file(READ ${CONFIGURED}/settings.ini before)
endif()
file(REMOVE_RECURSE ${WORK})

function(check_registered file prefix)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "no machine-wide settings at ${file}")
  endif()
  file(READ ${file} text)
  foreach(expected "${prefix}/${LIBDIR}/corvalen/breeds/" "${prefix}/${LIBDIR}/corvalen/readers/"
                   "${prefix}/share/corvalen/sheep_report.xsl" "${prefix}/share/corvalen/sheep_report.css")
    string(FIND "${text}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${file} does not name ${expected}:\n${text}")
    endif()
  endforeach()
endfunction()

# Straight into a prefix.
set(prefix ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed:\n${out}${err}")
endif()
check_registered(${prefix}/etc/${settings} ${prefix})

# Staged for a package: the files and settings under DESTDIR, the paths those of the prefix.
set(root ${WORK}/root)
set(prefix /opt/cvl-install-check)
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root} ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "staged install failed:\n${out}${err}")
endif()
check_registered(${root}/etc${prefix}/${settings} ${prefix})
if(EXISTS ${prefix})
  message(FATAL_ERROR "the staged install wrote to ${prefix} itself")
endif()

set(after "absent")
if(EXISTS ${CONFIGURED}/settings.ini)
  file(READ ${CONFIGURED}/settings.ini after)
endif()
if(NOT before STREQUAL after)
  message(FATAL_ERROR "the install changed the configured prefix's settings in ${CONFIGURED}")
endif()
file(REMOVE_RECURSE ${WORK})
