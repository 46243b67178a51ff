# The sources of kez-report's decoder, for the tool and for the fuzz harness.
set(kez_report_decoder_dir ${CMAKE_CURRENT_LIST_DIR})
set(kez_report_decoder_sources
    ${CMAKE_CURRENT_LIST_DIR}/outside_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_fields.cpp ${CMAKE_CURRENT_LIST_DIR}/record_decoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/value_text.cpp ${CMAKE_CURRENT_LIST_DIR}/table_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_writer.cpp ${CMAKE_CURRENT_LIST_DIR}/html_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verdict.cpp ${CMAKE_CURRENT_LIST_DIR}/csv_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fleet_summary.cpp ${CMAKE_CURRENT_LIST_DIR}/record_reader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/output_file.cpp ${CMAKE_CURRENT_LIST_DIR}/table_schema.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fleet_questions.cpp ${CMAKE_CURRENT_LIST_DIR}/fleet_groups.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fleet_page.cpp
    # Call report files: the frame is the host kit's, read here as it is written there.
    ${CMAKE_CURRENT_LIST_DIR}/../../host/call_frame.cpp)
if(WIN32)
    list(APPEND kez_report_decoder_sources ${CMAKE_CURRENT_LIST_DIR}/page_file_win32.cpp)
else()
    list(APPEND kez_report_decoder_sources ${CMAKE_CURRENT_LIST_DIR}/page_file_posix.cpp)
endif()
