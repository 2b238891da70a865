#include "FileDigest.h"

#if KEL_BENCH_HAVE_OPENSSL
 #include <openssl/evp.h>
#else
 #include <juce_cryptography/juce_cryptography.h>
#endif

#include <memory>

#if KEL_BENCH_HAVE_OPENSSL
juce::String FileDigest::sha256(const juce::File& file)
{
    juce::FileInputStream input(file);
    if (!input.openedOk())
        return {};

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (context == nullptr || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return {};

    juce::HeapBlock<char> buffer(1 << 20);
    for (;;)
    {
        const auto got = input.read(buffer.get(), 1 << 20);
        if (got < 0)
            return {};
        if (got == 0)
            break;
        EVP_DigestUpdate(context.get(), buffer.get(), (size_t) got);
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1)
        return {};
    return juce::String::toHexString(digest, (int) size, 0);
}
#else
juce::String FileDigest::sha256(const juce::File& file)
{
    if (!file.existsAsFile())
        return {};
    return juce::SHA256(file).toHexString();
}
#endif
