#pragma once

// A 2 s tone as an MPEG-4 audio file made by GStreamer's own AAC encoder and MP4 muxer: "ftyp",
// "free", "mdat", "moov", movie time scale 1800; it plays for 2,020 ms.

#include <cstdlib>
#include <string>

namespace voice_test {

inline bool MakeTone(const std::string& path) {
    const std::string command =
        "gst-launch-1.0 -q audiotestsrc num-buffers=86 ! audioconvert ! "
        "avenc_aac ! mp4mux ! filesink location='" +
        path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace voice_test
