# The version text's three values, fixed when the build tree is configured:
# the version number, the source revision (branch, '-', seven hex digits of
# the commit; "unknown-0000000" outside a git checkout) and the configure
# date and time. A commit or a branch switch configures the tree again, so
# the revision follows the sources.
set(ORVANEL_VERSION_NUMBER "2.90.0.0")

set(ORVANEL_REVISION "unknown-0000000")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --abbrev-ref HEAD
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE git_branch
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_branch_status)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE git_commit
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_commit_status)
    if(git_branch_status EQUAL 0 AND git_commit_status EQUAL 0 AND git_commit MATCHES "^[0-9a-f]+$")
        string(SUBSTRING "${git_commit}" 0 7 git_commit)
        set(ORVANEL_REVISION "${git_branch}-${git_commit}")
    endif()
    foreach(git_file HEAD refs/heads/${git_branch})
        if(EXISTS ${CMAKE_SOURCE_DIR}/.git/${git_file})
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/.git/${git_file})
        endif()
    endforeach()
endif()

# Month names in English whatever the locale: "Mmm dd yyyy hh:mm:ss".
string(TIMESTAMP ORVANEL_BUILD_DATE "%b %d %Y %H:%M:%S")

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildInfo.h.in ${CMAKE_BINARY_DIR}/generated/BuildInfo.h @ONLY)
target_include_directories(orvanel_engine PRIVATE ${CMAKE_BINARY_DIR}/generated)
