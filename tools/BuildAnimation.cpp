// kestal-tool build: player animation files from a JSON description.

#include "BuildInternal.hpp"

namespace tool {
namespace build {

namespace {

// Turns one player's JSON description into the byte layout of an animation file. BuildAnimation
// reads the sheets and the hitboxes before the animations, because each frame is checked against
// the sheet sizes and the hitbox count gathered first. Bytes go to the output as they are read,
// except the hitboxes, which wait in a buffer because their block closes the file. Mistakes are
// collected in the context and reading goes on where it can, so one run reports many of them; the
// bytes are only meant for use when the call returns true.
bool ReadBox(Context &ctx, const std::string &file, const Json &j, const std::string &where, int8_t box[kHitboxSides])
{
    static const char *const keys[kHitboxSides] = {"left", "top", "right", "bottom"};
    if (!j.is_object()) {
        ctx.Error(file, where + " must be an object with left, top, right and bottom");
        return false;
    }
    CheckKeys(ctx, file, j, where, {"left", "top", "right", "bottom"});
    for (int k = 0; k < kHitboxSides; ++k) {
        long long v = 0;
        // A required side that is missing, not whole or outside a signed byte has been reported by
        // GetInt by the time it returns false. The sides before it are already stored then, so the
        // caller must drop the box.
        if (!GetInt(ctx, file, j, keys[k], where, kMinSignedByte, kMaxSignedByte, &v, true))
            return false;
        // The range check above makes the cast lossless. Negative sides are normal: -10 later goes
        // to the file as the byte 246.
        box[k] = (int8_t)v;
    }
    return true;
}

} // namespace

// Appends in file order: header, sheet names, animation count, animations, hitbox count, hitboxes.
// The result is true only if this call added no error; on false, out may hold a partial or
// misaligned file and has to be thrown away.
bool BuildAnimation(Context &ctx, const std::string &rel, std::vector<uint8_t> *out)
{
    Json j;
    if (!LoadJson(ctx, rel, &j))
        return false;
    // The error list is shared by the whole build, so success is judged by growth since this mark.
    // Errors from other files must not make this one fail.
    const size_t before = ctx.result->errors.size();
    // The header the engine skips: a mark for whoever reads the file.
    const uint8_t header[kAnimationHeaderBytes] = {'K', 'A', 'N', 'I', 1};
    out->assign(header, header + kAnimationHeaderBytes);
    CheckKeys(ctx, rel, j, "", {"sheets", "hitboxes", "animations"});

    // Sheets: up to the file's number, named as under sprites/.
    std::vector<std::string> sheets;
    // Runs parallel to sheets: each path through the loop pushes one entry to both, so a sheet
    // number indexes either list.
    std::vector<std::pair<int, int>> sheetSize; // -1 when unknown
    if (j.contains("sheets")) {
        const Json &list = j["sheets"];
        if (!list.is_array() || list.size() > (size_t)kMaxSheetsPerPlayer)
            ctx.Error(rel, "'sheets' must be a list of at most " + std::to_string(kMaxSheetsPerPlayer) + " sprite sheets");
        else
            for (size_t i = 0; i < list.size(); ++i) {
                if (!list[i].is_string() || !SafeRelative(list[i].get<std::string>())) {
                    ctx.Error(rel, "sheets[" + std::to_string(i) + "] must be a path under sprites/");
                    // The placeholder keeps later sheets at their own numbers. Without it, a bad
                    // sheets[0] would make frames that use sheet 1 be measured against the wrong
                    // picture.
                    sheets.push_back(std::string());
                    sheetSize.push_back({-1, -1});
                    continue;
                }
                const std::string s = list[i].get<std::string>();
                const std::string where = "sheets[" + std::to_string(i) + "]";
                const bool png = EndsWith(Lower(s), ".png");
                // The file names the sheet as it will exist after the build, so hero.png is stored
                // as hero.gif. The length limit applies to that stored name.
                const std::string built = png ? WithExtension(s, ".gif") : s;
                if (built.size() > (size_t)kMaxPath)
                    ctx.Error(rel, where + ": the path is too long");
                sheets.push_back(built);
                SourceImage img;
                std::string err;
                // A missing PNG is caught before reading so that the message can suggest a similar
                // name.
                if (png && !ctx.HasSource("sprites/" + s)) {
                    ctx.Error(rel, where + ": sprites/" + s + " does not exist" + ctx.SourceHint("sprites/" + s, "sprites/"));
                    sheetSize.push_back({-1, -1});
                } else if (png && ReadSourcePng(ctx, "sprites/" + s, &img, &err)) {
                    sheetSize.push_back({img.width, img.height});
                } else {
                    if (png)
                        ctx.Error(rel, where + ": sprites/" + s + ": " + err);
                    else
                        // Sheets the builder copies are looked for once all are built.
                        ctx.Expect({rel, where, "", s, kDataSprites, kDataSprites});
                    sheetSize.push_back({-1, -1});
                }
            }
    }
    // The sheet table has a fixed number of slots and carries no count, so unused slots are
    // written as empty names. With 2 sheets given, slots 0 and 1 are filled and the rest are
    // empty.
    for (int i = 0; i < kMaxSheetsPerPlayer; ++i) PutString(out, i < (int)sheets.size() ? sheets[i] : std::string());

    // Hitboxes: each one box for all directions, or a box per direction.
    std::vector<uint8_t> hitboxBytes;
    size_t hitboxCount = 0;
    if (j.contains("hitboxes")) {
        const Json &list = j["hitboxes"];
        if (!list.is_array() || list.size() > (size_t)kMaxHitboxes)
            ctx.Error(rel, "'hitboxes' must be a list of at most " + std::to_string(kMaxHitboxes) + " hitboxes");
        else
            for (size_t h = 0; h < list.size(); ++h) {
                const std::string where = "hitboxes[" + std::to_string(h) + "]";
                int8_t boxes[kHitboxDirections][kHitboxSides] = {};
                bool ok = true;
                if (list[h].is_array()) {
                    if (list[h].size() != (size_t)kHitboxDirections) {
                        ctx.Error(rel, where + ": a list of boxes must hold exactly " +
                                           std::to_string(kHitboxDirections) + ", one per direction");
                        ok = false;
                    } else
                        for (int d = 0; d < kHitboxDirections && ok; ++d)
                            ok = ReadBox(ctx, rel, list[h][d], where + "[" + std::to_string(d) + "]", boxes[d]);
                } else {
                    // A single object fills direction 0 and is then copied to the other
                    // directions, so the file has the same shape for both ways of writing a
                    // hitbox.
                    ok = ReadBox(ctx, rel, list[h], where, boxes[0]);
                    for (int d = 1; d < kHitboxDirections; ++d)
                        for (int k = 0; k < kHitboxSides; ++k) boxes[d][k] = boxes[0][k];
                }
                // A hitbox with any bad side adds neither bytes nor count, which keeps hitboxBytes
                // at exactly hitboxCount whole hitboxes.
                if (!ok)
                    continue;
                for (int d = 0; d < kHitboxDirections; ++d)
                    for (int k = 0; k < kHitboxSides; ++k) hitboxBytes.push_back((uint8_t)boxes[d][k]);
                ++hitboxCount;
            }
    }
    // Speaks up only when nothing else went wrong so far, since an earlier mistake may be the very
    // reason that no hitbox was kept.
    if (hitboxCount == 0 && ctx.result->errors.size() == before)
        ctx.Error(rel, "'hitboxes' must list at least one hitbox (the player's collision box)");

    // Animations, numbered by their position in the list.
    if (!j.contains("animations") || !j["animations"].is_array() || j["animations"].empty()) {
        ctx.Error(rel, "'animations' must be a non-empty list");
        return false;
    }
    const Json &anims = j["animations"];
    if (anims.size() > (size_t)kMaxAnimations) {
        ctx.Error(rel, "'animations' has " + std::to_string(anims.size()) + " entries; at most " +
                           std::to_string(kMaxAnimations));
        return false;
    }
    // Every number is written: the engine may switch to any of them, and
    // one the file leaves out would show whatever its record held before.
    out->push_back((uint8_t)kMaxAnimations);
    int totalFrames = 0;
    std::vector<uint8_t> firstFrame;
    for (size_t a = 0; a < anims.size(); ++a) {
        const std::string where = "animations[" + std::to_string(a) + "]";
        const Json &an = anims[a];
        if (an.is_null()) {
            // A gap in the numbering: a still copy of animation 0's first frame.
            out->insert(out->end(), {1, 0, 0});
            out->insert(out->end(), firstFrame.begin(), firstFrame.end());
            if (firstFrame.empty())
                ctx.Error(rel, where + ": animation 0 cannot be null");
            ++totalFrames;
            continue;
        }
        if (!an.is_object()) {
            ctx.Error(rel, where + " must be an object (or null for an unused number)");
            continue;
        }
        CheckKeys(ctx, rel, an, where, {"name", "speed", "loop", "frames"});
        // GetInt leaves its target alone when a key is missing or bad, so these zeros are the
        // defaults for optional keys. They also let the checks go on after an error.
        long long speed = 0, loop = 0;
        GetInt(ctx, rel, an, "speed", where, 0, kMaxByteValue, &speed, false);
        GetInt(ctx, rel, an, "loop", where, 0, kMaxByteValue, &loop, false);
        if (!an.contains("frames") || !an["frames"].is_array() || an["frames"].empty() ||
            an["frames"].size() > (size_t)kMaxByteCount) {
            ctx.Error(rel, where + ": 'frames' must list 1 to " + std::to_string(kMaxByteCount) + " frames");
            continue;
        }
        const Json &frames = an["frames"];
        // Loop is a frame number counted from 0: with 4 frames, 3 is the highest accepted value.
        if (loop >= (long long)frames.size())
            ctx.Error(rel, where + ": 'loop' is " + std::to_string(loop) + " but there are only " +
                               std::to_string(frames.size()) + " frames");
        out->insert(out->end(), {(uint8_t)frames.size(), (uint8_t)speed, (uint8_t)loop});
        for (size_t f = 0; f < frames.size(); ++f) {
            const std::string fw = where + " frame " + std::to_string(f);
            const Json &fr = frames[f];
            if (!fr.is_object()) {
                ctx.Error(rel, fw + " must be an object");
                continue;
            }
            CheckKeys(ctx, rel, fr, fw, {"sheet", "hitbox", "x", "y", "width", "height", "pivotX", "pivotY"});
            long long sheet = 0, hitbox = 0, x = 0, y = 0, w = 0, h = 0, px = 0, py = 0;
            GetInt(ctx, rel, fr, "sheet", fw, 0, kMaxSheetsPerPlayer - 1, &sheet, false);
            GetInt(ctx, rel, fr, "hitbox", fw, 0, kMaxHitboxes - 1, &hitbox, false);
            GetInt(ctx, rel, fr, "x", fw, 0, kMaxByteValue, &x, true);
            GetInt(ctx, rel, fr, "y", fw, 0, kMaxByteValue, &y, true);
            GetInt(ctx, rel, fr, "width", fw, 1, kMaxByteValue, &w, true);
            GetInt(ctx, rel, fr, "height", fw, 1, kMaxByteValue, &h, true);
            GetInt(ctx, rel, fr, "pivotX", fw, kMinSignedByte, kMaxSignedByte, &px, false);
            GetInt(ctx, rel, fr, "pivotY", fw, kMinSignedByte, kMaxSignedByte, &py, false);
            // The sheet number is tested before it is used as an index. A size of -1 means the
            // picture could not be measured here, so the rectangle is not checked. Touching the
            // edge is allowed: x 196 with width 60 fits a 256 wide sheet, x 200 does not.
            if (sheet >= (long long)sheets.size())
                ctx.Error(rel, fw + ": sheet " + std::to_string(sheet) + " is not in 'sheets'");
            else if (sheetSize[sheet].first >= 0 && (x + w > sheetSize[sheet].first || y + h > sheetSize[sheet].second))
                ctx.Error(rel, fw + ": the rectangle " + std::to_string(x) + "," + std::to_string(y) + " " +
                                   std::to_string(w) + "x" + std::to_string(h) + " lies outside " + sheets[sheet] +
                                   " (" + std::to_string(sheetSize[sheet].first) + "x" +
                                   std::to_string(sheetSize[sheet].second) + ")");
            // With no usable hitbox the list itself has been reported, and repeating that for each
            // frame would bury the cause. Box 1 made from box 0 further down does not count here,
            // so with one hitbox a frame may only name 0.
            if (hitbox >= (long long)hitboxCount && hitboxCount > 0)
                ctx.Error(rel, fw + ": hitbox " + std::to_string(hitbox) + " is not in 'hitboxes'");
            std::vector<uint8_t> bytes(ANIFRAME_BYTES);
            bytes[ANIFRAME_SHEET] = (uint8_t)sheet;
            bytes[ANIFRAME_HITBOX] = (uint8_t)hitbox;
            bytes[ANIFRAME_X] = (uint8_t)x;
            bytes[ANIFRAME_Y] = (uint8_t)y;
            bytes[ANIFRAME_WIDTH] = (uint8_t)w;
            bytes[ANIFRAME_HEIGHT] = (uint8_t)h;
            bytes[ANIFRAME_PIVOTX] = (uint8_t)px;
            bytes[ANIFRAME_PIVOTY] = (uint8_t)py;
            // Kept for the filler records. In a build that succeeds this is animation 0's first
            // frame, since an animation 0 that yields no frame is an error.
            if (firstFrame.empty())
                firstFrame = bytes;
            out->insert(out->end(), bytes.begin(), bytes.end());
            ++totalFrames;
        }
    }
    // Fills the numbers after the list with one-frame animations. They count towards the frame
    // limit: 3 animations of 4 frames give 12 frames plus one for each remaining number.
    for (size_t a = anims.size(); a < (size_t)kMaxAnimations; ++a) {
        out->insert(out->end(), {1, 0, 0});
        out->insert(out->end(), firstFrame.begin(), firstFrame.end());
        ++totalFrames;
    }
    if (firstFrame.empty() && ctx.result->errors.size() == before)
        ctx.Error(rel, "animations[0] must have a frame");
    if (totalFrames > kMaxFramesPerPlayer)
        ctx.Error(rel, "the animations hold " + std::to_string(totalFrames) + " frames; at most " +
                           std::to_string(kMaxFramesPerPlayer));
    // The jump animation shifts the player by the difference between the
    // bottoms of hitboxes 0 and 1; a character with one box must not drop
    // through the floor on every jump, so box 0 doubles as box 1.
    if (hitboxCount == 1) {
        // The copy is needed because a vector must not insert a range of its own elements: growing
        // it can move the storage the iterators point to.
        const std::vector<uint8_t> first(hitboxBytes.begin(), hitboxBytes.begin() + kHitboxBytes);
        hitboxBytes.insert(hitboxBytes.end(), first.begin(), first.end());
        hitboxCount = 2;
    }
    out->push_back((uint8_t)hitboxCount);
    out->insert(out->end(), hitboxBytes.begin(), hitboxBytes.end());
    return ctx.result->errors.size() == before;
}

} // namespace build
} // namespace tool
