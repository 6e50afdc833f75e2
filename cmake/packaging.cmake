# SPDX-License-Identifier: Apache-2.0
# Debian packages, one per install component:
#   libzezodovo0             the shared library
#   libzezodovo-dev          header, link name, pkg-config and CMake package files
#   quarnctl                 the command-line tool, its man page and completion
#   zezodovo-platform-standin the platform library stand-in, in a folder of its own
# Build them with: cpack -G DEB (in a build configured with CMAKE_INSTALL_PREFIX=/usr).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zezodovo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zezodovo maintainers <zezodovo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BMC access (Redfish and IPMI) for hypervisor host and DPU services")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development quarnctl platform_standin)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)

set(exact_version "${PROJECT_VERSION}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libzezodovo${PROJECT_VERSION_MAJOR})
# libkovsys.so.1 comes from the hypervisor platform (or the stand-in package);
# no package depends on the stand-in, so it is never pulled in by accident.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libcurl4, libjansson4, libssl3")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/deb/triggers)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzezodovo-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (= ${exact_version})")

set(CPACK_DEBIAN_QUARNCTL_PACKAGE_NAME quarnctl)
set(CPACK_DEBIAN_QUARNCTL_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_QUARNCTL_PACKAGE_DEPENDS "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (= ${exact_version})")

set(CPACK_DEBIAN_PLATFORM_STANDIN_PACKAGE_NAME zezodovo-platform-standin)
set(CPACK_DEBIAN_PLATFORM_STANDIN_PACKAGE_DEPENDS "libjansson4, libkeyutils1")
set(CPACK_DEBIAN_PLATFORM_STANDIN_PACKAGE_PROVIDES "libkovsys1")
# Its ld.so.conf.d file lies under /etc, so dpkg keeps local changes to it.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/deb/platform_standin/conffiles
  CONTENT "${CMAKE_INSTALL_FULL_SYSCONFDIR}/ld.so.conf.d/zezodovo-platform-standin.conf\n")
set(CPACK_DEBIAN_PLATFORM_STANDIN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/cmake/deb/triggers ${PROJECT_BINARY_DIR}/deb/platform_standin/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "zezodovo shared library")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "zezodovo development files")
set(CPACK_COMPONENT_QUARNCTL_DESCRIPTION "quarnctl, the zezodovo library from the command line")
set(CPACK_COMPONENT_PLATFORM_STANDIN_DESCRIPTION
  "Stand-in for the hypervisor platform's libkovsys, for development without the platform")

include(CPack)
