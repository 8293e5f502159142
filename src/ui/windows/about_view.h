// The content of the window "정보": the product's name and version, what it
// does, the notices of the components it credits, this machine's
// developer-mode device code, and the rights line.
//
//   [laptop symbol]  오르반 for Linux                     440 wide, 20 inset,
//                    버전 0.1.0 (0.1.0)                   14 between rows
//                    노트북을 열고 카메라를 보면 …
//   ─────────────────────────────────────────────
//   제3자 구성 요소 고지
//   ┌ ▸ nlohmann-json — MIT License            ┐  160 to 260 high,
//   │ ▸ SFace (OpenCV Zoo) — Apache License 2.0│  each notice collapsed at first
//   └──────────────────────────────────────────┘
//   기기 코드 0123456789abcdef          개발자 모드 사용 가능
//   © 2026 The Orvanta Authors Linux는 …
//
// Everything is read when the view is built: the version from AppInfo, the
// notice files from the resource folder ("notices/<id>.txt", UTF-8; a missing
// or unreadable file is left out without a word), the device code and its
// membership in the developer-mode list. The view holds no state of its own
// and changes nothing.
//
//   auto* view = new AboutView;
//
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include <QLabel>
#include <QScrollArea>
#include <QWidget>

namespace orvanta {

class AboutView final : public QWidget {
public:
    // One credited component.
    struct Notice {
        std::string id;     // the notice file's name in notices/, without ".txt"
        std::string title;  // the label shown for it
        std::string text;   // the whole file
    };

    explicit AboutView(QWidget* parent = nullptr);

    // "short (build)", or the short version alone when the build is empty.
    static std::string versionString(const std::string& shortVersion, const std::string& build);
    // The installed build's version text.
    static std::string versionString();
    // The notices that could be read, in their fixed order.
    static std::vector<Notice> loadNotices();

    QLabel& versionLabel() { return *version_; }
    QLabel& deviceCodeLabel() { return *deviceCode_; }
    QLabel& developerModeLabel() { return *developerMode_; }
    QScrollArea& noticeArea() { return *notices_; }

private:
    // Layout, in points.
    static constexpr int windowWidth = 440;
    static constexpr int inset = 20;
    static constexpr int rowSpacing = 14;

    QWidget* makeNoticeList();
    void refit();

    QLabel* version_;
    QScrollArea* notices_;
    QLabel* deviceCode_;
    QLabel* developerMode_;
};

}  // namespace orvanta
