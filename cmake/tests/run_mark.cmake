# Read by CTest before it runs any test (TEST_INCLUDE_FILES of the top folder): every process of
# the run inherits SERIESGEN_TEST_RUN, a mark no other run shares (this CTest's process id and
# the second it started), by which the run's last test (left_running.sh) finds what it left
# behind without ever looking at another run's processes.
file(READ /proc/self/stat ctest_stat)
string(REGEX MATCH "^[0-9]+" ctest_pid "${ctest_stat}")
string(TIMESTAMP ctest_started "%s" UTC)
set(ENV{SERIESGEN_TEST_RUN} "ctest-${ctest_pid}-${ctest_started}")
