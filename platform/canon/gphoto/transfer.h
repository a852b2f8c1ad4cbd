// Moving photos and frames from the camera through libgphoto2 (io lock held by the caller).
#pragma once

#include <string>
#include <vector>

#include "platform/canon/gphoto/session.h"

namespace tavgp {

// Largest photo or frame taken from a camera: more is not a photo of these cameras.
constexpr size_t kMaxPhotoBytes = 256u << 20;
constexpr size_t kMaxFrameBytes = 16u << 20;

/// The release data kind's "the photo stays on the camera's card".
constexpr WORD kPictureToCamera = 0x0008;

/// Where libgphoto2 has a PowerShot put its next photo (its "capturetarget"): the card only
/// when the photo is to stay there, else the camera's memory.
void ChooseCaptureTarget(bool onCard);
/// The number of cards in the camera; -1 when the camera does not tell.
int CardCount(Handle& h);
/// True when a captured file is on a card (libgphoto2 names photos in memory "/store_X/captN").
bool OnCard(const std::string& folder);

/// Fetches a file from the camera, and removes it there unless it is to stay; a libgphoto2 result.
/// `tooLarge` (when given) tells whether it failed for a file larger than kMaxPhotoBytes.
int Download(Handle& h, const std::string& folder, const std::string& name, Photo& photo, bool keepOnCamera,
             bool* tooLarge = nullptr);
/// Fetches one viewfinder frame; `mime` is its type as libgphoto2 gives it.
int Preview(Handle& h, std::vector<BYTE>& frame, std::string& mime);

bool IsJpeg(const std::vector<BYTE>& data);
/// Converts a binary PPM frame (what the drivers that give no JPEG deliver) to JPEG in place;
/// false when the frame is not a well-formed PPM.
bool PpmToJpeg(std::vector<BYTE>& frame);

}  // namespace tavgp
