/*
 * Keeps one process-wide maker in a function-local static, so it is built on first use; SetMaker
 * overwrites it, and Make calls it or answers null while it is empty.
 */
#include "Object/WebVideoPlayer.h"

#include <utility>

namespace {

CObjectWebVideoPlayer::Maker& InstalledMaker() {
    static CObjectWebVideoPlayer::Maker maker;
    return maker;
}

}  // namespace

CObjectWebVideoPlayer::CObjectWebVideoPlayer(QWidget* parent) : QWidget(parent) {}

CObjectWebVideoPlayer::~CObjectWebVideoPlayer() = default;

void CObjectWebVideoPlayer::SetMaker(Maker maker) {
    InstalledMaker() = std::move(maker);
}

std::unique_ptr<CObjectWebVideoPlayer> CObjectWebVideoPlayer::Make() {
    const Maker& maker = InstalledMaker();
    return maker ? maker() : nullptr;
}
