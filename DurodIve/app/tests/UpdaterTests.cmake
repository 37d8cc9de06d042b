# The updater's tests start their own FTP server (vsftpd) on loopback and make
# their signing keys at run time.
find_package(OpenSSL REQUIRED)
set(updater_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
# The publishing script (scripts/sign-update) is tested against the program's
# check too; the update offer of the version reply needs no server.
tt_add_test(NAME app_updater_test
    SOURCES ${updater_tests}/UpdaterTest.cpp ${updater_tests}/UpdaterOfferTest.cpp
            ${updater_tests}/FtpTestServer.cpp ${updater_tests}/UpdateTestKeys.cpp
    LIBS DurodIveUpdater OpenSSL::Crypto tt_test_wxbase tt_testsupport_files
    LABELS ftp)
target_compile_definitions(app_updater_test PRIVATE
    TT_SIGN_UPDATE_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/sign-update")

# The start-up road to the lobby under the test display, against a broker of
# its own with the rights of a deployment (the version queue has no prefix, so
# nothing else may serve it), the stand-in services and vsftpd. Its cases run
# one at a time.
set(lobby_broker_dir ${CMAKE_BINARY_DIR}/test-lobby-broker)
add_test(NAME lobby_broker.start
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/broker start --strict ${lobby_broker_dir} 62616)
add_test(NAME lobby_broker.stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/broker stop ${lobby_broker_dir})
set_tests_properties(lobby_broker.start PROPERTIES FIXTURES_SETUP lobby_broker)
set_tests_properties(lobby_broker.stop PROPERTIES FIXTURES_CLEANUP lobby_broker)

tt_add_test(NAME app_lobby_test DISPLAY
    SOURCES ${updater_tests}/GuiTestMain.cpp ${updater_tests}/ScreenCaptureX11.cpp
            ${updater_tests}/LobbyStartTest.cpp
            ${updater_tests}/FtpTestServer.cpp ${updater_tests}/UpdateTestKeys.cpp
    LIBS DurodIveApp OpenSSL::Crypto tt_testsupport_files tt_testsupport_net tt_testsupport_standin
    LABELS broker ftp
    ENV "TT_TEST_LOBBY_BROKER_FILE=${lobby_broker_dir}/url"
    FIXTURES lobby_broker
    RESOURCE_LOCK lobby_broker)
target_include_directories(app_lobby_test PRIVATE ${updater_tests})
find_package(X11 REQUIRED)
target_link_libraries(app_lobby_test PRIVATE X11::X11)
target_compile_definitions(app_lobby_test PRIVATE
    TT_TEST_RUNTIME_DIR="${CMAKE_BINARY_DIR}/DurodIve"
    TAVRINEL_SERVICES="$<TARGET_FILE:tavrinel-services>"
    TT_RULES_DIR="${CMAKE_BINARY_DIR}/DurodIve/Rules")
add_dependencies(app_lobby_test tavrinel tavrinel-services tavrinel_rules)
