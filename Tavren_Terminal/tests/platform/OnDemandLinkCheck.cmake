# cmake -DPROGRAM=... -DNM=... -DREADELF=... -P OnDemandLinkCheck.cmake: fails when a shipped program would
# map libcrypto or libssh at start-up, or would let them bind to its forwarders.  It must neither list them
# (nor libssl) as needed, nor leave a call of theirs for the loader to find, nor export one of its
# forwarders: a library loaded later would take that instead of libcrypto's own.
set(calls "^(EVP_|BN_|EC_|ECDSA_|X509|OSSL_|OPENSSL_|CRYPTO_|PEM_|BIO_|RAND_|ERR_|d2i_|i2d_|ssh_)")

execute_process(COMMAND "${READELF}" -d "${PROGRAM}" OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "Shared library: \\[(libcrypto|libssl|libssh)[^]]*\\]" needed "${dynamic}")
set(faults ${needed})

foreach(side undefined defined)
    execute_process(COMMAND "${NM}" -D --${side}-only --format=just-symbols "${PROGRAM}"
        OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" symbols "${symbols}")
    foreach(symbol IN LISTS symbols)
        if(symbol MATCHES "${calls}")
            list(APPEND faults "${side} ${symbol}")
        endif()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "${PROGRAM} binds libcrypto or libssh at start-up:\n  ${faults}")
endif()
