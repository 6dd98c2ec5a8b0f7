// The program's own definitions of the libcrypto functions our code calls (SSH keys and their import, the
// certificate checks, the update signatures, the push box, registration), each passing the call on to
// libcrypto's, which is opened with the first of them (OnDemandLibrary.h).  Linked, libcrypto was mapped and
// relocated on every launch, about one and a half megabytes of memory, while most launches call none of
// these before the user connects.  Each is declared as OpenSSL's headers declare it, so that a definition
// that no longer matches fails to compile, and a call added to our code without one here fails to link the
// program.  Macros of the headers (sk_X509_* among them) need no definition of their own, only the
// functions they expand to; a function with a variable argument list cannot be passed on, so our code calls
// none (EVP_PKEY_Q_keygen).
#include "platform/ondemand/OnDemandLibrary.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace {

// The library is opened when this first runs, and the function-local static makes threads that
// arrive together wait for that one opening. The forwarders hand over this function and not the
// object, so nothing is opened during static initialisation.
const tavren::on_demand::OnDemandLibrary& libcrypto()
{
    static const tavren::on_demand::OnDemandLibrary library(TAVREN_LIBCRYPTO_SONAME);
    return library;
}

} // namespace

// Uses one spelling for the template argument and for the text looked up, so the two cannot drift
// apart: for BIO_free it gives real<&libcrypto, &BIO_free>("BIO_free"). The address makes each
// function an instance of its own with its own kept pointer, even where two functions share a
// type.
#define TAVREN_LIBCRYPTO_CALL(name) tavren::on_demand::real<&libcrypto, &name>(#name)

extern "C" {

// Unlike the other free functions here this one has a result, which has to be passed back.
int BIO_free(BIO* a)
{
    return TAVREN_LIBCRYPTO_CALL(BIO_free)(a);
}

// The BIO reads the caller's bytes in place, so they must outlive it. A len of -1 takes buf as a
// null-terminated string.
BIO* BIO_new_mem_buf(const void* buf, int len)
{
    return TAVREN_LIBCRYPTO_CALL(BIO_new_mem_buf)(buf, len);
}

// Reads the bytes as a big-endian number. With a null ret the result is a new BIGNUM that the
// caller frees.
BIGNUM* BN_bin2bn(const unsigned char* s, int len, BIGNUM* ret)
{
    return TAVREN_LIBCRYPTO_CALL(BN_bin2bn)(s, len, ret);
}

// Fills exactly tolen bytes with leading zeros: the number 5 with tolen 4 gives 00 00 00 05. A
// number that does not fit gives -1.
int BN_bn2binpad(const BIGNUM* a, unsigned char* to, int tolen)
{
    return TAVREN_LIBCRYPTO_CALL(BN_bn2binpad)(a, to, tolen);
}

// Overwrites the number before freeing it, which is what private values need.
void BN_clear_free(BIGNUM* a)
{
    TAVREN_LIBCRYPTO_CALL(BN_clear_free)(a);
}

int BN_cmp(const BIGNUM* a, const BIGNUM* b)
{
    return TAVREN_LIBCRYPTO_CALL(BN_cmp)(a, b);
}

int BN_is_negative(const BIGNUM* b)
{
    return TAVREN_LIBCRYPTO_CALL(BN_is_negative)(b);
}

int BN_is_zero(const BIGNUM* a)
{
    return TAVREN_LIBCRYPTO_CALL(BN_is_zero)(a);
}

void EC_GROUP_free(EC_GROUP* group)
{
    TAVREN_LIBCRYPTO_CALL(EC_GROUP_free)(group);
}

// The order belongs to the group: the caller must not free it, nor use it after EC_GROUP_free.
const BIGNUM* EC_GROUP_get0_order(const EC_GROUP* group)
{
    return TAVREN_LIBCRYPTO_CALL(EC_GROUP_get0_order)(group);
}

// The caller owns the group; an unknown curve gives null.
EC_GROUP* EC_GROUP_new_by_curve_name(int nid)
{
    return TAVREN_LIBCRYPTO_CALL(EC_GROUP_new_by_curve_name)(nid);
}

void EC_POINT_free(EC_POINT* point)
{
    TAVREN_LIBCRYPTO_CALL(EC_POINT_free)(point);
}

// Computes generator * n + q * m into r. A null n leaves out the first term, and a null q and m
// the second.
int EC_POINT_mul(
    const EC_GROUP* group, EC_POINT* r, const BIGNUM* n, const EC_POINT* q, const BIGNUM* m, BN_CTX* ctx)
{
    return TAVREN_LIBCRYPTO_CALL(EC_POINT_mul)(group, r, n, q, m, ctx);
}

EC_POINT* EC_POINT_new(const EC_GROUP* group)
{
    return TAVREN_LIBCRYPTO_CALL(EC_POINT_new)(group);
}

// A null buf asks only for the length needed; zero is failure. An uncompressed P-256 point takes 1
// + 32 + 32 = 65 bytes.
size_t EC_POINT_point2oct(const EC_GROUP* group, const EC_POINT* p, point_conversion_form_t form,
    unsigned char* buf, size_t len, BN_CTX* ctx)
{
    return TAVREN_LIBCRYPTO_CALL(EC_POINT_point2oct)(group, p, form, buf, len, ctx);
}

// The type decides what arg and ptr mean, for example the length and the bytes of an AEAD tag, so
// the compiler cannot check them.
int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_CIPHER_CTX_ctrl)(ctx, type, arg, ptr);
}

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* c)
{
    TAVREN_LIBCRYPTO_CALL(EVP_CIPHER_CTX_free)(c);
}

EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_CIPHER_CTX_new)();
}

// When decrypting with an AEAD cipher the tag is checked here, so output from earlier updates must
// not be used until this has succeeded.
int EVP_CipherFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* outm, int* outl)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_CipherFinal_ex)(ctx, outm, outl);
}

// An enc of 1 encrypts, 0 decrypts and -1 keeps the direction set before. Null arguments keep
// earlier values too, so cipher, key and iv can come in separate calls.
int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
    const unsigned char* iv, int enc)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_CipherInit_ex)(ctx, cipher, impl, key, iv, enc);
}

int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_CipherUpdate)(ctx, out, outl, in, inl);
}

// For an AEAD cipher a result that is not positive means the tag did not match, and the decrypted
// bytes have to be thrown away.
int EVP_DecryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* outm, int* outl)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_DecryptFinal_ex)(ctx, outm, outl);
}

int EVP_DecryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
    const unsigned char* iv)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_DecryptInit_ex)(ctx, cipher, impl, key, iv);
}

int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_DecryptUpdate)(ctx, out, outl, in, inl);
}

// The md buffer must hold the whole digest, 64 bytes for SHA-512; s may be null when the length is
// not wanted.
int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* s)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_DigestFinal_ex)(ctx, md, s);
}

int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_DigestInit_ex)(ctx, type, impl);
}

int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* d, size_t cnt)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_DigestUpdate)(ctx, d, cnt);
}

// Only 1 means that the signature matches. Zero is a mismatch and a negative value another error,
// so a test for non-zero would accept errors.
int EVP_DigestVerify(
    EVP_MD_CTX* ctx, const unsigned char* sigret, size_t siglen, const unsigned char* tbs, size_t tbslen)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_DigestVerify)(ctx, sigret, siglen, tbs, tbslen);
}

// Ed25519 hashes by itself and needs a null type. A key context given back through pctx belongs to
// ctx and is not freed by the caller.
int EVP_DigestVerifyInit(EVP_MD_CTX* ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e, EVP_PKEY* pkey)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_DigestVerifyInit)(ctx, pctx, type, e, pkey);
}

void EVP_MD_CTX_free(EVP_MD_CTX* ctx)
{
    TAVREN_LIBCRYPTO_CALL(EVP_MD_CTX_free)(ctx);
}

EVP_MD_CTX* EVP_MD_CTX_new(void)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_MD_CTX_new)();
}

void EVP_PKEY_CTX_free(EVP_PKEY_CTX* ctx)
{
    TAVREN_LIBCRYPTO_CALL(EVP_PKEY_CTX_free)(ctx);
}

// A null libctx stands for the default context of the opened library.
EVP_PKEY_CTX* EVP_PKEY_CTX_new_from_name(OSSL_LIB_CTX* libctx, const char* name, const char* propquery)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_CTX_new_from_name)(libctx, name, propquery);
}

void EVP_PKEY_free(EVP_PKEY* pkey)
{
    TAVREN_LIBCRYPTO_CALL(EVP_PKEY_free)(pkey);
}

// Needs EVP_PKEY_fromdata_init on the same context first; selection says which parts of the key
// the parameters are to supply.
int EVP_PKEY_fromdata(EVP_PKEY_CTX* ctx, EVP_PKEY** ppkey, int selection, OSSL_PARAM param[])
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_fromdata)(ctx, ppkey, selection, param);
}

int EVP_PKEY_fromdata_init(EVP_PKEY_CTX* ctx)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_fromdata_init)(ctx);
}

// Needs EVP_PKEY_keygen_init on the same context first. The key it creates is the caller's to
// free.
int EVP_PKEY_generate(EVP_PKEY_CTX* ctx, EVP_PKEY** ppkey)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_generate)(ctx, ppkey);
}

int EVP_PKEY_get_base_id(const EVP_PKEY* pkey)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_get_base_id)(pkey);
}

// When *bn is null a new number is made, which the caller frees; a private one belongs in
// BN_clear_free.
int EVP_PKEY_get_bn_param(const EVP_PKEY* pkey, const char* key_name, BIGNUM** bn)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_get_bn_param)(pkey, key_name, bn);
}

// With a null buf only out_sz is filled in, so a caller can ask for the size first.
int EVP_PKEY_get_octet_string_param(
    const EVP_PKEY* pkey, const char* key_name, unsigned char* buf, size_t max_buf_sz, size_t* out_sz)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_get_octet_string_param)(pkey, key_name, buf, max_buf_sz, out_sz);
}

// len works both ways: the room in priv on entry, the bytes written on return. A null priv asks
// only for the length.
int EVP_PKEY_get_raw_private_key(const EVP_PKEY* pkey, unsigned char* priv, size_t* len)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_get_raw_private_key)(pkey, priv, len);
}

int EVP_PKEY_get_raw_public_key(const EVP_PKEY* pkey, unsigned char* pub, size_t* len)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_get_raw_public_key)(pkey, pub, len);
}

int EVP_PKEY_get_utf8_string_param(
    const EVP_PKEY* pkey, const char* key_name, char* str, size_t max_buf_sz, size_t* out_sz)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_get_utf8_string_param)(pkey, key_name, str, max_buf_sz, out_sz);
}

int EVP_PKEY_keygen_init(EVP_PKEY_CTX* ctx)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_keygen_init)(ctx);
}

// For X25519 and Ed25519 len has to be 32; a wrong length gives null.
EVP_PKEY* EVP_PKEY_new_raw_private_key(int type, ENGINE* e, const unsigned char* priv, size_t len)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_new_raw_private_key)(type, e, priv, len);
}

EVP_PKEY* EVP_PKEY_new_raw_public_key(int type, ENGINE* e, const unsigned char* pub, size_t len)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_new_raw_public_key)(type, e, pub, len);
}

// Adds an owner without copying the key, so each successful call needs one more EVP_PKEY_free.
int EVP_PKEY_up_ref(EVP_PKEY* pkey)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_PKEY_up_ref)(pkey);
}

// The cipher and digest getters return descriptions that the library owns; nobody frees them.
const EVP_CIPHER* EVP_aes_128_ctr(void)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_aes_128_ctr)();
}

const EVP_CIPHER* EVP_aes_192_ctr(void)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_aes_192_ctr)();
}

const EVP_CIPHER* EVP_aes_256_ctr(void)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_aes_256_ctr)();
}

// Takes a 32-byte key and a 12-byte nonce by default, and makes a 16-byte tag.
const EVP_CIPHER* EVP_chacha20_poly1305(void)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_chacha20_poly1305)();
}

const EVP_MD* EVP_sha512(void)
{
    return TAVREN_LIBCRYPTO_CALL(EVP_sha512)();
}

// The wipe stays even when the memory is freed right after it, since the compiler cannot see
// through the looked-up pointer and drop it.
void OPENSSL_cleanse(void* ptr, size_t len)
{
    TAVREN_LIBCRYPTO_CALL(OPENSSL_cleanse)(ptr, len);
}

OPENSSL_STACK* OPENSSL_sk_new_null(void)
{
    return TAVREN_LIBCRYPTO_CALL(OPENSSL_sk_new_null)();
}

// Calls func on each element and then frees the stack. If our code passes X509_free, that is the
// forwarder below, which works as the callback just as well.
void OPENSSL_sk_pop_free(OPENSSL_STACK* st, void (*func)(void*))
{
    TAVREN_LIBCRYPTO_CALL(OPENSSL_sk_pop_free)(st, func);
}

// Stores the pointer and not a copy of what it points to. The result is the new element count, or
// zero on failure.
int OPENSSL_sk_push(OPENSSL_STACK* st, const void* data)
{
    return TAVREN_LIBCRYPTO_CALL(OPENSSL_sk_push)(st, data);
}

// Releases what the library keeps for the calling thread, so it has to run on that thread.
void OPENSSL_thread_stop(void)
{
    TAVREN_LIBCRYPTO_CALL(OPENSSL_thread_stop)();
}

void OSSL_PARAM_BLD_free(OSSL_PARAM_BLD* bld)
{
    TAVREN_LIBCRYPTO_CALL(OSSL_PARAM_BLD_free)(bld);
}

OSSL_PARAM_BLD* OSSL_PARAM_BLD_new(void)
{
    return TAVREN_LIBCRYPTO_CALL(OSSL_PARAM_BLD_new)();
}

// The builder keeps a reference to bn until OSSL_PARAM_BLD_to_param copies the value, so bn must
// live until then.
int OSSL_PARAM_BLD_push_BN(OSSL_PARAM_BLD* bld, const char* key, const BIGNUM* bn)
{
    return TAVREN_LIBCRYPTO_CALL(OSSL_PARAM_BLD_push_BN)(bld, key, bn);
}

// buf is not copied here either and has to stay unchanged until OSSL_PARAM_BLD_to_param.
int OSSL_PARAM_BLD_push_octet_string(OSSL_PARAM_BLD* bld, const char* key, const void* buf, size_t bsize)
{
    return TAVREN_LIBCRYPTO_CALL(OSSL_PARAM_BLD_push_octet_string)(bld, key, buf, bsize);
}

// A bsize of zero makes the library measure the string itself.
int OSSL_PARAM_BLD_push_utf8_string(OSSL_PARAM_BLD* bld, const char* key, const char* buf, size_t bsize)
{
    return TAVREN_LIBCRYPTO_CALL(OSSL_PARAM_BLD_push_utf8_string)(bld, key, buf, bsize);
}

// The array is separate from the builder: it is released with OSSL_PARAM_free, the builder with
// OSSL_PARAM_BLD_free.
OSSL_PARAM* OSSL_PARAM_BLD_to_param(OSSL_PARAM_BLD* bld)
{
    return TAVREN_LIBCRYPTO_CALL(OSSL_PARAM_BLD_to_param)(bld);
}

void OSSL_PARAM_free(OSSL_PARAM* p)
{
    TAVREN_LIBCRYPTO_CALL(OSSL_PARAM_free)(p);
}

// With a null cb a non-null u is read as the passphrase text. With both null the library's default
// callback may ask on the terminal.
EVP_PKEY* PEM_read_bio_PrivateKey(BIO* out, EVP_PKEY** x, pem_password_cb* cb, void* u)
{
    return TAVREN_LIBCRYPTO_CALL(PEM_read_bio_PrivateKey)(out, x, cb, u);
}

// Only a result of 1 means that buf holds random bytes.
int RAND_bytes(unsigned char* buf, int num)
{
    return TAVREN_LIBCRYPTO_CALL(RAND_bytes)(buf, num);
}

void X509_STORE_CTX_free(X509_STORE_CTX* ctx)
{
    TAVREN_LIBCRYPTO_CALL(X509_STORE_CTX_free)(ctx);
}

// The parameters stay the property of ctx. Host, address and purpose set on them apply to the
// verification run with this ctx.
X509_VERIFY_PARAM* X509_STORE_CTX_get0_param(const X509_STORE_CTX* ctx)
{
    return TAVREN_LIBCRYPTO_CALL(X509_STORE_CTX_get0_param)(ctx);
}

// Takes over none of its arguments: store, target and the untrusted stack must outlive the
// verification. Untrusted certificates only help to build the chain.
int X509_STORE_CTX_init(
    X509_STORE_CTX* ctx, X509_STORE* trust_store, X509* target, struct stack_st_X509* untrusted)
{
    return TAVREN_LIBCRYPTO_CALL(X509_STORE_CTX_init)(ctx, trust_store, target, untrusted);
}

X509_STORE_CTX* X509_STORE_CTX_new(void)
{
    return TAVREN_LIBCRYPTO_CALL(X509_STORE_CTX_new)();
}

// The store takes a reference of its own, so the caller still frees x.
int X509_STORE_add_cert(X509_STORE* ctx, X509* x)
{
    return TAVREN_LIBCRYPTO_CALL(X509_STORE_add_cert)(ctx, x);
}

void X509_STORE_free(X509_STORE* v)
{
    TAVREN_LIBCRYPTO_CALL(X509_STORE_free)(v);
}

X509_STORE* X509_STORE_new(void)
{
    return TAVREN_LIBCRYPTO_CALL(X509_STORE_new)();
}

int X509_STORE_set_default_paths(X509_STORE* ctx)
{
    return TAVREN_LIBCRYPTO_CALL(X509_STORE_set_default_paths)(ctx);
}

// Replaces the names set before; a namelen of zero means that name is null-terminated.
int X509_VERIFY_PARAM_set1_host(X509_VERIFY_PARAM* param, const char* name, size_t namelen)
{
    return TAVREN_LIBCRYPTO_CALL(X509_VERIFY_PARAM_set1_host)(param, name, namelen);
}

// Takes the address as text, which is compared with the certificate's address entries and not with
// its host names.
int X509_VERIFY_PARAM_set1_ip_asc(X509_VERIFY_PARAM* param, const char* ipasc)
{
    return TAVREN_LIBCRYPTO_CALL(X509_VERIFY_PARAM_set1_ip_asc)(param, ipasc);
}

void X509_VERIFY_PARAM_set_hostflags(X509_VERIFY_PARAM* param, unsigned int flags)
{
    TAVREN_LIBCRYPTO_CALL(X509_VERIFY_PARAM_set_hostflags)(param, flags);
}

int X509_VERIFY_PARAM_set_purpose(X509_VERIFY_PARAM* param, int purpose)
{
    return TAVREN_LIBCRYPTO_CALL(X509_VERIFY_PARAM_set_purpose)(param, purpose);
}

void X509_free(X509* a)
{
    TAVREN_LIBCRYPTO_CALL(X509_free)(a);
}

// Only 1 is a verified chain; zero and negative values both have to be treated as a refusal.
int X509_verify_cert(X509_STORE_CTX* ctx)
{
    return TAVREN_LIBCRYPTO_CALL(X509_verify_cert)(ctx);
}

// Moves *in past the bytes it has read, so a caller that still needs the start passes a copy of
// its pointer.
X509* d2i_X509(X509** a, const unsigned char** in, long len)
{
    return TAVREN_LIBCRYPTO_CALL(d2i_X509)(a, in, len);
}

} // extern "C"
