// Camera-sized frames made from the real photos of photo_fixtures.h, for the
// face detector's reach and its cost: a portrait or a webcam frame shrunk so
// that its face is a given number of pixels wide in a 640 × 360 frame, the
// webcam clip framed the way a laptop camera frames its user, and a frame
// darkened the way a camera sees an unlit room.
#pragma once

#include <random>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/image.h"
#include "platform/imaging/image_coordinates.h"

namespace orvanta::testing {

inline constexpr int analysisWidth = 640;
inline constexpr int analysisHeight = 360;

// A frame and where its face is, in the frame's pixels.
struct FramedFace {
    Image frame;
    PixelRect face;
};

// `photo`, whose face is at `face`, shrunk so the face is `faceWidth` pixels
// wide and laid onto a plain grey 640 × 360 frame a little right of and above
// its centre.
inline FramedFace portraitInFrame(const Image& photo, const PixelRect& face, double faceWidth) {
    const double scale = faceWidth / face.width;
    cv::Mat small;
    cv::resize(photo.mat(), small, {}, scale, scale, cv::INTER_AREA);
    cv::Mat frame(analysisHeight, analysisWidth, CV_8UC4, cv::Scalar(118, 118, 118, 255));
    const cv::Rect at(300, 140, small.cols, small.rows);
    if ((at & cv::Rect(0, 0, frame.cols, frame.rows)) != at) throw std::invalid_argument("the portrait does not fit");
    small.copyTo(frame(at));
    return {Image::fromMat(frame),
            {face.x * scale + at.x, face.y * scale + at.y, face.width * scale, face.height * scale}};
}

// A webcam frame whose face is `clipFaceWidth` pixels wide, shrunk so the face
// is `faceWidth` wide, in the middle of a 640 × 360 frame whose edges repeat
// the picture's border.
inline Image webcamFrameWithFaceWidth(const Image& clipFrame, double clipFaceWidth, double faceWidth) {
    const double scale = faceWidth / clipFaceWidth;
    cv::Mat small, frame;
    cv::resize(clipFrame.mat(), small, {}, scale, scale, cv::INTER_AREA);
    const int top = (analysisHeight - small.rows) / 2, left = (analysisWidth - small.cols) / 2;
    cv::copyMakeBorder(small, frame, top, analysisHeight - small.rows - top, left, analysisWidth - small.cols - left,
                       cv::BORDER_REPLICATE);
    return Image::fromMat(frame);
}

// A 160 × 120 webcam frame scaled to 480 × 360 and widened to 640 × 360 by
// repeating its side edges: the user at a laptop, face about 130 pixels wide.
inline Image laptopFramed(const Image& clipFrame) {
    cv::Mat scaled, framed;
    cv::resize(clipFrame.mat(), scaled, {480, 360}, 0, 0, cv::INTER_CUBIC);
    cv::copyMakeBorder(scaled, framed, 0, 0, 80, 80, cv::BORDER_REPLICATE);
    return Image::fromMat(framed);
}

// `frame` at 12 % of its brightness with the sensor noise that brings
// (Gaussian, σ 2 grey levels, from `seed`).
inline Image darkened(const Image& frame, unsigned seed) {
    cv::Mat bgr, dim, noise(frame.mat().size(), CV_32FC3);
    cv::cvtColor(frame.mat(), bgr, cv::COLOR_BGRA2BGR);
    bgr.convertTo(dim, CV_32FC3, 0.12);
    cv::RNG random(seed);
    random.fill(noise, cv::RNG::NORMAL, 0, 2);
    cv::Mat out;
    cv::Mat(dim + noise).convertTo(out, CV_8UC3);
    return Image::fromBgr(out);
}

}  // namespace orvanta::testing
