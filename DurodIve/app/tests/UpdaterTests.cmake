# The updater's tests start their own FTP server (vsftpd) on loopback and make
# their signing keys at run time.
find_package(OpenSSL REQUIRED)
set(updater_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
tt_add_test(NAME app_updater_test
    SOURCES ${updater_tests}/UpdaterTest.cpp ${updater_tests}/FtpTestServer.cpp
            ${updater_tests}/UpdateTestKeys.cpp
    LIBS DurodIveUpdater OpenSSL::Crypto)
