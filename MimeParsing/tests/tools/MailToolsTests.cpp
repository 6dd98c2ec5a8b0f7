// The two command-line tools print what the libraries make of a file.

#include "MailTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren::test;

namespace {

// Runs the two command-line tools as child processes on small mail files written to a scratch
// folder, then looks for fragments of what they print. The program's output comes back only when
// its exit status is zero, so each test checks success and text together. Each also passes the
// name of a file that was not written and expects no output back.
bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

} // namespace

TEST(MailTools, MimeDumpShowsBodiesPicturesAndAttachments)
{
    ScratchFolder folder;
    writeFile(folder / "m.eml",
        "Subject: =?utf-8?q?caf=C3=A9?=\nContent-Type: multipart/mixed; boundary=b\n\n"
        "--b\nContent-Type: text/plain\n\nhello\n"
        "--b\nContent-Type: image/png\nContent-Disposition: inline\nContent-Transfer-Encoding: "
        "base64\n\naGk=\n"
        "--b\nContent-Type: application/pdf; name=\"r.pdf\"\nContent-Transfer-Encoding: "
        "base64\n\nJVBERg==\n--b--\n");
    auto output = runProgram(std::string(TAVREN_MIME_DUMP) + " " + (folder / "m.eml").string());
    // Stops the test here on failure, because the checks below dereference the optional.
    ASSERT_TRUE(output);
    EXPECT_TRUE(contains(*output, "subject: caf\u00E9\n")) << *output;
    EXPECT_TRUE(contains(*output, "== Plain text (5 bytes)\nhello\n")) << *output;
    // The picture has no Content-ID, so it gets a numbered one starting at 0; "aGk=" decodes to
    // the two bytes "hi".
    EXPECT_TRUE(contains(*output, "cid:tavren-inline-0  image/png  2 bytes")) << *output;
    // The name comes from Content-Type alone, and "JVBERg==" decodes to four bytes.
    EXPECT_TRUE(contains(*output, "r.pdf  application/pdf  4 bytes")) << *output;
    EXPECT_FALSE(
        runProgram(std::string(TAVREN_MIME_DUMP) + " " + (folder / "missing.eml").string() + " 2>/dev/null"));
}

TEST(MailTools, MboxScanShowsFoldersAndMessages)
{
    ScratchFolder folder;
    writeFile(folder / "a.mbox",
        "From a@example.org Mon Jan  1 10:00:00 2024\nFrom: Ann <a@example.org>\nSubject: one\n"
        "Date: Mon, 1 Jan 2024 10:00:00 +0000\nX-Gmail-Labels: Work,Inbox\n\nbody\n\n"
        "From b@example.org Tue Jan  2 10:00:00 2024\nFrom: b@example.org\nSubject: two\n"
        "Date: Tue, 2 Jan 2024 10:00:00 +0000\n\nbody two\n");
    auto output = runProgram(std::string(TAVREN_MBOX_SCAN) + " " + (folder / "a.mbox").string());
    ASSERT_TRUE(output);
    // The message labelled "Work,Inbox" counts once, under Work; the one without labels falls
    // under Imported.
    EXPECT_TRUE(contains(*output, "== Pre-scan: 2 messages, 0 Message-IDs\n  Imported: 1\n  Work: 1\n"))
        << *output;
    // The 4 is the length of "body" without its line break. The fragment ends before the raw size,
    // which is left unchecked.
    EXPECT_TRUE(contains(*output, "Work | 2024-01-01 10:00:00 | Ann <a@example.org> | one | 4 | "))
        << *output;
    EXPECT_TRUE(contains(*output, "== Split: 2 messages, 2 imported")) << *output;
    auto missing
        = runProgram(std::string(TAVREN_MBOX_SCAN) + " " + (folder / "missing.mbox").string() + " 2>&1");
    EXPECT_FALSE(missing);
}
