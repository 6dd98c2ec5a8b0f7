# SSH: a remote `cat` of 100 MiB through SSHClient against OpenSSH's own client to the same sshd, and the
# import of an `-a 64` aes256-ctr key against `ssh-keygen -y -P`.  Needs root (sshd on 127.0.0.1).
set(TAVREN_SSH_TEST_DIR "${CMAKE_SOURCE_DIR}/Tavren_Terminal/tests/ssh")
tavren_add_benchmark(tavren_ssh_bench
    SOURCES ssh/SSHBench.cpp "${TAVREN_SSH_TEST_DIR}/SSHServer.cpp" "${TAVREN_SSH_TEST_DIR}/SSHToolRunner.cpp"
    LIBS tavren::core Qt6::Network)
target_include_directories(tavren_ssh_bench PRIVATE "${TAVREN_SSH_TEST_DIR}")
