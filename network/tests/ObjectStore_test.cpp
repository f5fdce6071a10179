/*
 * Exercises upload, download and delete of stored objects against a scripted local server,
 * together with the path builder and the growing download buffer beneath them. Tests derived from
 * CloudTest script one or more replies, call the client and compare the returned code, text or
 * data with the requests the server recorded. A recurring theme is telling the object itself from
 * an answer about it: status 200 with the exact octet-stream type is the object, while other
 * bodies are read as answers under a smaller size limit. Downloaded data belongs to the caller, so
 * the tests release it with std::free.
 */
#include "ObjectStore/ObjectStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <string>

#include "CloudTestServer.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"

using cloud_test::CloudTest;
using cloud_test::Reply;

namespace {

// Here the device id is part of the identity for upload, download and delete alike; each puts its
// action in front.
const char* kStoreIdentity =
    "access_token=s3cr3t%2Btk%26x%3D1&uid=user1&cid=cid9&ctid=ctid7&did=dev-1";

// Answers with the exact content type that marks a body as the object itself.
Reply OctetStream(const std::string& bytes) {
    return Reply{200, bytes, {{"Content-Type", "application/octet-stream"}}};
}

TEST(ObjectPath, NamesAndRefusals) {
    // The object name is what follows the last slash of the path, percent-encoded: /a/b/c/d.png
    // gives d.png. An empty name, a single dot and two dots are refused, while three dots are an
    // ordinary name. The key may not be empty, a dot name or contain a slash, but a space in it is
    // encoded.
    struct Case {
        const char* key;
        const char* path;
        const char* full;  // null: refused
    } cases[] = {
        {"K", "notes/My Note.txt", "KAVEL3/K/My%20Note.txt"},
        {"K", "page.kvx", "KAVEL3/K/page.kvx"},
        {"K", "/a/b/c/d.png", "KAVEL3/K/d.png"},
        {"K", "a&b=c?d#e%f", "KAVEL3/K/a%26b%3Dc%3Fd%23e%25f"},
        {"K y", "x", "KAVEL3/K%20y/x"},
        {"K", "notes/", nullptr},
        {"K", "", nullptr},
        {"K", "notes/.", nullptr},
        {"K", "..", nullptr},
        {"K", "notes/...", "KAVEL3/K/..."},
        {"", "a", nullptr},
        {"a/b", "a", nullptr},
        {"..", "a", nullptr},
        {".", "a", nullptr},
    };
    for (const auto& c : cases) {
        cloud::ObjectPath path;
        const bool made = cloud::make_object_path(c.key, c.path, path);
        EXPECT_EQ(made, c.full != nullptr) << c.key << " " << c.path;
        // A refused row has no expected text, and a null pointer must not be compared with a
        // string.
        if (made && c.full) {
            EXPECT_EQ(path.full(), c.full);
        }
    }
}

TEST(DownloadMemory, GrowsKeepsTheTerminatorAndStopsAtTheLimit) {
    cloud::download_memory memory;
    ASSERT_TRUE(cloud::make_download_memory(memory, 10));
    EXPECT_EQ(memory.size, 0u);
    EXPECT_EQ(memory.data[0], 0);
    char bytes[] = "abcdefghij";
    EXPECT_EQ(cloud::write_to_memory_callback(bytes, 1, 4, &memory), 4u);
    // The callback gets an element size and a count, as libcurl passes them: 2 times 3 is 6 bytes,
    // which together with the first 4 fill the limit of 10 exactly.
    EXPECT_EQ(cloud::write_to_memory_callback(bytes + 4, 2, 3, &memory), 6u);
    // Building the string from a bare pointer reads up to the first zero byte, so this also checks
    // the terminator, which does not count toward size.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(memory.data)), "abcdefghij");
    EXPECT_EQ(memory.size, 10u);
    // Returning fewer bytes than offered is how a write callback makes libcurl abort the transfer.
    // The refused byte leaves the stored data as it was.
    EXPECT_EQ(cloud::write_to_memory_callback(bytes, 1, 1, &memory), 0u);  // over the limit
    EXPECT_EQ(memory.size, 10u);
    // Here 0 equals the number of bytes offered, so it signals success.
    EXPECT_EQ(cloud::write_to_memory_callback(bytes, 1, 0, &memory), 0u);  // nothing is fine
    cloud::release_download_memory(memory);
    EXPECT_EQ(memory.data, nullptr);

    // Without a limit the block still grows by doubling.
    ASSERT_TRUE(cloud::make_download_memory(memory, UINT64_MAX));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(cloud::write_to_memory_callback(bytes, 1, 10, &memory), 10u);
    EXPECT_EQ(memory.size, 1000u);
    EXPECT_LT(memory.capacity, 2100u);
    EXPECT_GE(memory.capacity, 1001u);
    EXPECT_EQ(memory.data[1000], 0);
    cloud::release_download_memory(memory);
}

class ObjectStoreTest : public CloudTest {
protected:
    // The upload's body as Python's email parser reads it.
    Json::Value ParseUpload(const cloud_test::Seen& seen) {
        kavel_test::TempDir dir;
        const std::string body = dir / "body";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the script opens it.
        std::ofstream(body, std::ios::binary) << seen.body;
        // The Content-Type header goes along because it holds the boundary that separates the
        // multipart sections.
        const std::string out = kavel_test::ShellOutput(
            cloud_test::Python() + " " +
            kavel_test::Q(std::string(KAVEL_TEST_DATA_DIR) + "/parse_multipart.py") + " " +
            kavel_test::Q(seen.header("Content-Type")) + " " + kavel_test::Q(body));
        Json::Value v;
        std::istringstream in(out);
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &v, &errors)) << out;
        return v;
    }
};

TEST_F(ObjectStoreTest, UploadBodyReadsBackByteForByte) {
    // The fixed seed produces the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string mebibyte(1 << 20, '\0');
    for (char& c : mebibyte) c = static_cast<char>(random());
    // The explicit length of 9 keeps the zero bytes, which would otherwise end the text early. The
    // line break followed by two dashes imitates the start of a multipart boundary inside the
    // data.
    const std::string contents[] = {std::string("a\0b\0\r\n--\0", 9), "", mebibyte};
    for (const std::string& bytes : contents) {
        // Clears the requests of the previous round, so that the single recorded one belongs to
        // these contents.
        server.Reset();
        server.Script(Json200(R"({"rcode": 0})"));
        // An empty string still has a non-null data pointer, so a zero-length upload is valid,
        // unlike the null data in RefusalsSendNothing.
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        const cloud_common_output_data out =
            cloud_data_sync_upload_file(User(), "K1", "notes/My Note.txt", data, bytes.size());
        EXPECT_EQ(out.code, CLOUD_TRANS_OK) << bytes.size();
        EXPECT_EQ(out.text, "K1");
        const auto seen = server.Requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "POST");
        EXPECT_EQ(seen[0].path(), "/store/KAVEL3/K1");
        // An upload addresses the key and passes the file name in the query; download and delete
        // put the name in the path instead.
        EXPECT_EQ(seen[0].query(),
                  std::string("action=upload&") + kStoreIdentity + "&file_name=My%20Note.txt");
        const Json::Value form = ParseUpload(seen[0]);
        EXPECT_TRUE(form["multipart"].asBool());
        ASSERT_EQ(form["parts"].size(), 1u);
        const Json::Value& part = form["parts"][0];
        EXPECT_EQ(part["name"].asString(), "file");
        EXPECT_EQ(part["filename"].asString(), "My%20Note.txt");
        EXPECT_EQ(part["type"].asString(), "application/octet-stream");
        EXPECT_EQ(part["cte"].asString(), "binary");
        // The bytes travel through the script's JSON output as hex, since raw binary would not
        // survive there.
        EXPECT_EQ(part["hex"].asString(), cloud_test::ToHex(bytes)) << bytes.size();
    }
}

TEST_F(ObjectStoreTest, UploadWithoutAKeyMakesOneEvenWhenTheUploadFails) {
    server.Script(Reply{500, R"({"rcode": 0})"});
    const unsigned char byte = 1;
    const cloud_common_output_data out = cloud_data_sync_upload_file(User(), "", "x.kvx", &byte, 1);
    EXPECT_EQ(out.code, 500);
    // The generated key contains the device id and 36 characters of lower-case hex digits and
    // dashes. It is returned although the upload failed with 500.
    EXPECT_TRUE(std::regex_match(out.text, std::regex("DATASYNC_KAVEL3_dev-1_[0-9a-f-]{36}")))
        << out.text;
    ASSERT_EQ(server.Requests().size(), 1u);
    // The key handed back is the one the request really used.
    EXPECT_EQ(server.Requests()[0].path(), "/store/KAVEL3/" + out.text);
}

TEST_F(ObjectStoreTest, RefusalsSendNothing) {
    server.Script(Json200(R"({"rcode": 0})"));
    const unsigned char byte = 1;
    cloud_trans_user_info noDevice = User();
    noDevice.did.clear();
    // The calls run while the table is being built; the loop below merely compares the collected
    // codes.
    struct Case {
        const char* name;
        int32_t code;
    } cases[] = {
        {"upload null data", cloud_data_sync_upload_file(User(), "K", "a", nullptr, 0).code},
        {"upload no device", cloud_data_sync_upload_file(noDevice, "K", "a", &byte, 1).code},
        {"upload folder", cloud_data_sync_upload_file(User(), "K", "notes/", &byte, 1).code},
        {"upload dot-dot", cloud_data_sync_upload_file(User(), "K", "..", &byte, 1).code},
        {"upload key slash", cloud_data_sync_upload_file(User(), "a/b", "x", &byte, 1).code},
        {"download no key", cloud_download_file(User(), "", "a").code},
        {"download no path", cloud_download_file(User(), "K", "").code},
        {"download dot", cloud_download_file(User(), "K", "n/.").code},
        {"download no device", cloud_download_file(noDevice, "K", "a").code},
        {"delete no key", cloud_data_sync_delete_file(User(), "", "a").code},
        {"delete no path", cloud_data_sync_delete_file(User(), "K", "").code},
        {"delete folder", cloud_data_sync_delete_file(User(), "K", "notes/").code},
        {"delete key slash", cloud_data_sync_delete_file(User(), "K/..", "a").code},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, CLOUD_TRANS_ERR_INVALID_PARAM) << c.name;

    // With valid arguments the calls get past the parameter checks and stop at the network probe.
    // The final check on the request list covers both groups.
    cloud_test::g_probe_answers_up = 0;
    EXPECT_EQ(cloud_data_sync_upload_file(User(), "K", "a", &byte, 1).code,
              CLOUD_TRANS_ERR_NETWORK);
    EXPECT_EQ(cloud_download_file(User(), "K", "a").code, CLOUD_TRANS_ERR_NETWORK);
    EXPECT_EQ(cloud_data_sync_delete_file(User(), "K", "a").code, CLOUD_TRANS_ERR_NETWORK);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ObjectStoreTest, DownloadAnswers) {
    // The length is given explicitly because the data begins with a zero byte, which would
    // otherwise make the string empty.
    const std::string bytes("\0\x01zip\xff", 6);
    // Status 200 needs the content type to match exactly: a parameter or upper-case letters
    // already turn the body into an answer. For 200 and 400 the rcode of an answer is used, with 0
    // turned into 49501; an empty 400 gives 400, and 404 stands whatever its body says.
    struct Case {
        const char* name;
        Reply reply;
        int32_t code;
        bool data;
    } cases[] = {
        {"file", OctetStream(bytes), 0, true},
        {"empty file", OctetStream(""), 0, true},
        // An answer that is not the object is never a success, even one claiming rcode 0: a
        // caller would take the missing data for an empty file.
        {"charset",
         Reply{
             200, R"({"rcode": 0})", {{"Content-Type", "application/octet-stream; charset=utf-8"}}},
         49501, false},
        {"json rcode 0", Reply{200, R"({"rcode": 0})"}, 49501, false},
        {"400 rcode 0", Reply{400, R"({"rcode": 0})"}, 49501, false},
        {"400 file type rcode 0",
         Reply{400, R"({"rcode": 0})", {{"Content-Type", "application/octet-stream"}}}, 49501,
         false},
        {"charset binary",
         Reply{200, bytes, {{"Content-Type", "application/octet-stream; charset=x"}}}, 49501,
         false},
        {"upper case", Reply{200, bytes, {{"Content-Type", "Application/Octet-Stream"}}}, 49501,
         false},
        {"json error", Reply{200, R"({"rcode": 3301})"}, 3301, false},
        {"400 body", Reply{400, R"({"rcode": 12})", {{"Content-Type", "application/octet-stream"}}},
         12, false},
        {"400 empty", Reply{400, ""}, 400, false},
        {"404", Reply{404, R"({"rcode": 0})"}, 404, false},
    };
    for (const auto& c : cases) {
        server.Script(c.reply);
        download_file_output_data out = cloud_download_file(User(), "K", "dir/My Note.txt");
        EXPECT_EQ(out.code, c.code) << c.name;
        EXPECT_EQ(out.syncKey, "K");
        // An empty file still comes with a non-null pointer, which sets it apart from a failed
        // download with the same size of 0.
        EXPECT_EQ(out.data != nullptr, c.data) << c.name;
        if (out.data) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.size), c.reply.body)
                << c.name;
        } else {
            EXPECT_EQ(out.size, 0u);
        }
        // std::free accepts null, so failed rows need no branch of their own.
        std::free(out.data);
    }
    const auto seen = server.Requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path(), "/store/KAVEL3/K/My%20Note.txt");
    EXPECT_EQ(seen[0].query(), std::string("action=download&") + kStoreIdentity);
}

TEST_F(ObjectStoreTest, DownloadOverTheCapFailsAndTheProcessGoesOn) {
    // Reads the current settings first, so that changing the cap leaves the others as they are.
    cloud_client_settings settings = cloud_sync_get_settings();
    settings.max_download_bytes = 1 << 20;
    cloud_sync_set_settings(settings);
    Reply big = OctetStream("");
    // One byte more than the cap of 1 MiB, the smallest body that has to fail.
    big.repeat_bytes = (1 << 20) + 1;
    // The replies are used in order: the oversized one for the first download, the small one for
    // the second.
    server.Script({big, OctetStream("small")});
    const download_file_output_data over = cloud_download_file(User(), "K", "a");
    EXPECT_EQ(over.code, 23);  // CURLE_WRITE_ERROR
    EXPECT_EQ(over.data, nullptr);
    download_file_output_data after = cloud_download_file(User(), "K", "a");
    EXPECT_EQ(after.code, CLOUD_TRANS_OK);
    EXPECT_EQ(after.size, 5u);
    std::free(after.data);
}

TEST_F(ObjectStoreTest, AnAnswerThatIsNotTheObjectStopsAtTheAnswerLimit) {
    // The download cap stays at its default (far above the answer limit): a body that is not the
    // object is read no further than an answer may be, so it costs no more memory than one.
    const uint64_t body = 2 * uint64_t(cloud::kMaxAnswerBytes);
    // If the download cap were lower than the body, it could be what stops the transfer, and the
    // test would prove nothing about the answer limit.
    ASSERT_GT(cloud_sync_get_settings().max_download_bytes, body);
    struct Case {
        const char* name;
        Reply reply;
    } cases[] = {
        {"json", Reply{200, "", {}, false, body}},
        {"charset",
         Reply{200, "", {{"Content-Type", "application/octet-stream; q=1"}}, false, body}},
        {"400", Reply{400, "", {{"Content-Type", "application/octet-stream"}}, false, body}},
    };
    for (const auto& c : cases) {
        server.Script({c.reply, OctetStream("small")});
        const download_file_output_data out = cloud_download_file(User(), "K", "a");
        EXPECT_EQ(out.code, 23) << c.name;  // CURLE_WRITE_ERROR
        EXPECT_EQ(out.data, nullptr) << c.name;
        // Must be read before the next download, because libcurl reports the most recent transfer
        // of the handle.
        curl_off_t received = 0;
        ASSERT_EQ(
            curl_easy_getinfo(cloud::client_state().handle, CURLINFO_SIZE_DOWNLOAD_T, &received),
            CURLE_OK);
        // libcurl hands over at most CURL_MAX_WRITE_SIZE bytes per callback, so refusing the chunk
        // that crosses the limit leaves at most one such chunk on top of it.
        EXPECT_LE(static_cast<uint64_t>(received), cloud::kMaxAnswerBytes + CURL_MAX_WRITE_SIZE)
            << c.name;
        // The client goes on.
        download_file_output_data after = cloud_download_file(User(), "K", "a");
        EXPECT_EQ(after.code, CLOUD_TRANS_OK) << c.name;
        EXPECT_EQ(after.size, 5u) << c.name;
        std::free(after.data);
    }

    // The object itself may pass the answer limit.
    Reply file = OctetStream("");
    // One byte past the answer limit is enough to show that this limit does not apply to a real
    // object.
    file.repeat_bytes = cloud::kMaxAnswerBytes + 1;
    server.Script(file);
    download_file_output_data out = cloud_download_file(User(), "K", "a");
    EXPECT_EQ(out.code, CLOUD_TRANS_OK);
    EXPECT_EQ(out.size, cloud::kMaxAnswerBytes + 1);
    std::free(out.data);
}

TEST_F(ObjectStoreTest, DeleteIsABodilessPost) {
    server.Script(Json200(R"({"rcode": 0})"));
    // As with uploads, the folder part is dropped and the space encoded: n/a b.png becomes
    // a%20b.png.
    const cloud_common_output_data out = cloud_data_sync_delete_file(User(), "K", "n/a b.png");
    EXPECT_EQ(out.code, CLOUD_TRANS_OK);
    EXPECT_EQ(out.text, "K");
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path(), "/store/KAVEL3/K/a%20b.png");
    EXPECT_EQ(seen[0].query(), std::string("action=delete&") + kStoreIdentity);
    EXPECT_EQ(seen[0].body, "");

    // With status 200, the rcode of the answer becomes the result code.
    server.Script(Json200(R"({"rcode": 41})"));
    EXPECT_EQ(cloud_data_sync_delete_file(User(), "K", "a").code, 41);
}

TEST_F(ObjectStoreTest, NoHandle) {
    // Closing the handle first makes each call fail with its own code although the arguments are
    // valid, and nothing may reach the server.
    cloud_sync_close_handle();
    const unsigned char byte = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(cloud_data_sync_upload_file(User(), "K", "a", &byte, 1).code,
              CLOUD_TRANS_ERR_CURL_INIT);
    EXPECT_EQ(cloud_download_file(User(), "K", "a").code, CLOUD_TRANS_ERR_CURL_INIT);
    EXPECT_EQ(cloud_data_sync_delete_file(User(), "K", "a").code, CLOUD_TRANS_ERR_CURL_INIT);
    const std::string log = testing::internal::GetCapturedStdout();
    // The failure is logged with its number, and the log still must not contain the token.
    EXPECT_NE(log.find("[cloud_delete_file]Error Code: 49505"), std::string::npos);
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
