// The script language defined once: every variable, built-in function,
// operator, comparison, built-in alias and subroutine header, as X-macro
// rows with what a game creator needs to know about each.
//
// The enums, name tables, operand counts, write-back flags, the
// interpreter's variable reads and writes and the fast path's direct stores
// are all generated from these rows; this file holds no code that runs.
#ifndef KESTAL_SCRIPT_LANGUAGE_HPP
#define KESTAL_SCRIPT_LANGUAGE_HPP

// ---------------------------------------------------------------------------
// Variables. The row's number is the variable's number in the bytecode: the
// rows stay in this order and a new variable is added at the end.
//
// V(number, ID, "Name", where, kind, field, index, "units", "description")
//   ID      enumerator suffix: VAR_<ID>
//   where   OBJ  a field of the entity chosen by the index (Entity::field)
//           PLR  a field of the active player (Player::field)
//           ENG  engine or interpreter state (field is the C++ lvalue)
//   kind    INT      32-bit integer, read and written as it is
//           BYTE     unsigned byte: reads 0-255, a write keeps the low 8 bits
//           SBYTE    signed byte: reads -128-127, a write keeps the low 8 bits
//           FLAG     reads 0 or 1, a write stores 1 for any non-zero value
//           WHOLE    the whole-pixel part of a 16.16 field: reads field >> 16,
//                    a write stores value << 16 (the fraction is cleared)
//           READONLY read as it is; writes are ignored
//           COMPUTED read through Read<field>(index); writes are ignored
//           SPECIAL  read through Read<field>(index), written through
//                    Write<field>(index, value): writing does more than store
//   index   ENTITY   [x] picks the entity (default: the running object)
//           ARRAY    [x] is an array index
//           NONE     [x] is ignored
//
// Writes happen in the write-back step after an instruction that writes back
// (see the functions below): then every variable operand is written, not only
// the one the instruction computed.
#define KESTAL_SCRIPT_VARIABLES(V)                                                                                   \
    V(0, OBJECTTYPE, "Object.Type", OBJ, BYTE, type, ENTITY, "object type number",                                   \
      "The object's type: the number the stage load gave its script (global scripts first, from 2). 0 is a "         \
      "blank (free) slot, 1 a player; writing 0 frees the slot.")                                                    \
    V(1, OBJECTPROPERTYVALUE, "Object.PropertyValue", OBJ, BYTE, propertyValue, ENTITY, "0-255",                     \
      "The parameter the act layout or the creating script gave the object. For a player entity it is the "          \
      "processing mode: 0 normal, 1 scripts after animation, 2 free debug movement.")                                \
    V(2, OBJECTXPOS, "Object.XPos", OBJ, INT, XPos, ENTITY, "16.16 fixed point world pixels",                        \
      "Horizontal world position; 0x10000 is one pixel.")                                                            \
    V(3, OBJECTYPOS, "Object.YPos", OBJ, INT, YPos, ENTITY, "16.16 fixed point world pixels",                        \
      "Vertical world position, growing downwards; 0x10000 is one pixel.")                                           \
    V(4, OBJECTIXPOS, "Object.iXPos", OBJ, WHOLE, XPos, ENTITY, "whole world pixels",                                \
      "Object.XPos in whole pixels; writing it sets the pixel and clears the fraction.")                             \
    V(5, OBJECTIYPOS, "Object.iYPos", OBJ, WHOLE, YPos, ENTITY, "whole world pixels",                                \
      "Object.YPos in whole pixels; writing it sets the pixel and clears the fraction.")                             \
    V(6, OBJECTSTATE, "Object.State", OBJ, BYTE, state, ENTITY, "0-255",                                             \
      "The object's state, for its scripts' own use.")                                                               \
    V(7, OBJECTROTATION, "Object.Rotation", OBJ, INT, rotation, ENTITY, "512 steps per turn",                        \
      "Drawing rotation used by DrawSpriteFX with FX_ROTATE.")                                                       \
    V(8, OBJECTSCALE, "Object.Scale", OBJ, INT, scale, ENTITY, "512 = full size",                                    \
      "Drawing scale used by DrawSpriteFX with FX_SCALE and FX_TINT; new objects start at 512.")                     \
    V(9, OBJECTPRIORITY, "Object.Priority", OBJ, BYTE, priority, ENTITY, "0-255",                                    \
      "0: the object runs and is drawn only while near the screen (128 pixels beside it, 256 above and "             \
      "below); any other value: always.")                                                                            \
    V(10, OBJECTDRAWORDER, "Object.DrawOrder", OBJ, BYTE, drawOrder, ENTITY, "draw list 0-6",                        \
      "The draw list the object is drawn in, between the stage's tile layers; 7 or more: not drawn. New "            \
      "objects start at 3.")                                                                                         \
    V(11, OBJECTDIRECTION, "Object.Direction", OBJ, BYTE, direction, ENTITY, "FLIP_NONE, FLIP_X, FLIP_Y, FLIP_XY",   \
      "Flip flags for the effect drawing built-ins.")                                                                \
    V(12, OBJECTINKEFFECT, "Object.InkEffect", OBJ, BYTE, inkEffect, ENTITY, "INK_NONE, INK_BLEND, INK_TINT",        \
      "Ink used by DrawSpriteFX with FX_INK and FX_TINT.")                                                           \
    V(13, OBJECTFRAME, "Object.Frame", OBJ, BYTE, frame, ENTITY, "frame number 0-255",                               \
      "A sprite frame number kept for the scripts; the drawing built-ins take their frame as an operand.")           \
    V(14, OBJECTVALUE0, "Object.Value0", OBJ, INT, values[0], ENTITY, "",                                            \
      "General value 0 of the object: any number its scripts keep there (0 in a new object).")                       \
    V(15, OBJECTVALUE1, "Object.Value1", OBJ, INT, values[1], ENTITY, "",                                            \
      "General value 1 of the object: any number its scripts keep there (0 in a new object).")                       \
    V(16, OBJECTVALUE2, "Object.Value2", OBJ, INT, values[2], ENTITY, "",                                            \
      "General value 2 of the object: any number its scripts keep there (0 in a new object).")                       \
    V(17, OBJECTVALUE3, "Object.Value3", OBJ, INT, values[3], ENTITY, "",                                            \
      "General value 3 of the object: any number its scripts keep there (0 in a new object).")                       \
    V(18, OBJECTVALUE4, "Object.Value4", OBJ, INT, values[4], ENTITY, "",                                            \
      "General value 4 of the object: any number its scripts keep there (0 in a new object).")                       \
    V(19, OBJECTVALUE5, "Object.Value5", OBJ, INT, values[5], ENTITY, "",                                            \
      "General value 5 of the object: any number its scripts keep there (0 in a new object).")                       \
    V(20, OBJECTVALUE6, "Object.Value6", OBJ, INT, values[6], ENTITY, "",                                            \
      "General value 6 of the object: any number its scripts keep there (0 in a new object).")                       \
    V(21, OBJECTVALUE7, "Object.Value7", OBJ, INT, values[7], ENTITY, "",                                            \
      "General value 7 of the object: any number its scripts keep there (0 in a new object).")                       \
    V(22, TEMPVALUE0, "TempValue0", ENG, INT, scriptEng.tempValue[0], NONE, "",                                      \
      "Scratch value 0, shared by every script and kept from call to call.")                                         \
    V(23, TEMPVALUE1, "TempValue1", ENG, INT, scriptEng.tempValue[1], NONE, "",                                      \
      "Scratch value 1, shared by every script and kept from call to call: set it before reading it.")               \
    V(24, TEMPVALUE2, "TempValue2", ENG, INT, scriptEng.tempValue[2], NONE, "",                                      \
      "Scratch value 2, shared by every script and kept from call to call: set it before reading it.")               \
    V(25, TEMPVALUE3, "TempValue3", ENG, INT, scriptEng.tempValue[3], NONE, "",                                      \
      "Scratch value 3, shared by every script and kept from call to call: set it before reading it.")               \
    V(26, TEMPVALUE4, "TempValue4", ENG, INT, scriptEng.tempValue[4], NONE, "",                                      \
      "Scratch value 4, shared by every script and kept from call to call: set it before reading it.")               \
    V(27, TEMPVALUE5, "TempValue5", ENG, INT, scriptEng.tempValue[5], NONE, "",                                      \
      "Scratch value 5, shared by every script and kept from call to call: set it before reading it.")               \
    V(28, TEMPVALUE6, "TempValue6", ENG, INT, scriptEng.tempValue[6], NONE, "",                                      \
      "Scratch value 6, shared by every script and kept from call to call: set it before reading it.")               \
    V(29, TEMPVALUE7, "TempValue7", ENG, INT, scriptEng.tempValue[7], NONE, "",                                      \
      "Scratch value 7, shared by every script and kept from call to call: set it before reading it.")               \
    V(30, CHECKRESULT, "CheckResult", ENG, INT, scriptEng.checkResult, NONE, "",                                     \
      "Result of the last CheckEqual ... CheckNotEqual (1 or 0) and of the collision built-ins.")                    \
    V(31, ARRAYPOS0, "ArrayPos0", ENG, INT, scriptEng.arrayPosition[0], NONE, "",                                    \
      "Index register: [ArrayPos0] after a variable name uses its value as the index.")                              \
    V(32, ARRAYPOS1, "ArrayPos1", ENG, INT, scriptEng.arrayPosition[1], NONE, "",                                    \
      "Index register: [ArrayPos1] after a variable name uses its value as the index.")                              \
    V(33, KEYDOWNUP, "KeyDown.Up", ENG, FLAG, keyDown.up, NONE, "0 or 1",                                            \
      "Up is held.")                                                                                                 \
    V(34, KEYDOWNDOWN, "KeyDown.Down", ENG, FLAG, keyDown.down, NONE, "0 or 1",                                      \
      "Down is held.")                                                                                               \
    V(35, KEYDOWNLEFT, "KeyDown.Left", ENG, FLAG, keyDown.left, NONE, "0 or 1",                                      \
      "Left is held.")                                                                                               \
    V(36, KEYDOWNRIGHT, "KeyDown.Right", ENG, FLAG, keyDown.right, NONE, "0 or 1",                                   \
      "Right is held.")                                                                                              \
    V(37, KEYDOWNBUTTONA, "KeyDown.ButtonA", ENG, FLAG, keyDown.A, NONE, "0 or 1",                                   \
      "Button A is held.")                                                                                           \
    V(38, KEYDOWNBUTTONB, "KeyDown.ButtonB", ENG, FLAG, keyDown.B, NONE, "0 or 1",                                   \
      "Button B is held.")                                                                                           \
    V(39, KEYDOWNBUTTONC, "KeyDown.ButtonC", ENG, FLAG, keyDown.C, NONE, "0 or 1",                                   \
      "Button C is held.")                                                                                           \
    V(40, KEYDOWNSTART, "KeyDown.Start", ENG, FLAG, keyDown.start, NONE, "0 or 1",                                   \
      "Start is held.")                                                                                              \
    V(41, KEYPRESSUP, "KeyPress.Up", ENG, FLAG, keyPress.up, NONE, "0 or 1",                                         \
      "Up was pressed this frame.")                                                                                  \
    V(42, KEYPRESSDOWN, "KeyPress.Down", ENG, FLAG, keyPress.down, NONE, "0 or 1",                                   \
      "Down was pressed this frame.")                                                                                \
    V(43, KEYPRESSLEFT, "KeyPress.Left", ENG, FLAG, keyPress.left, NONE, "0 or 1",                                   \
      "Left was pressed this frame.")                                                                                \
    V(44, KEYPRESSRIGHT, "KeyPress.Right", ENG, FLAG, keyPress.right, NONE, "0 or 1",                                \
      "Right was pressed this frame.")                                                                               \
    V(45, KEYPRESSBUTTONA, "KeyPress.ButtonA", ENG, FLAG, keyPress.A, NONE, "0 or 1",                                \
      "Button A was pressed this frame.")                                                                            \
    V(46, KEYPRESSBUTTONB, "KeyPress.ButtonB", ENG, FLAG, keyPress.B, NONE, "0 or 1",                                \
      "Button B was pressed this frame.")                                                                            \
    V(47, KEYPRESSBUTTONC, "KeyPress.ButtonC", ENG, FLAG, keyPress.C, NONE, "0 or 1",                                \
      "Button C was pressed this frame.")                                                                            \
    V(48, KEYPRESSSTART, "KeyPress.Start", ENG, FLAG, keyPress.start, NONE, "0 or 1",                                \
      "Start was pressed this frame.")                                                                               \
    V(49, MENU1SELECTION, "Menu1.Selection", ENG, BYTE, gameMenu[0].selection1, NONE, "row 0-255",                   \
      "The selected row of text menu MENU_1.")                                                                       \
    V(50, MENU2SELECTION, "Menu2.Selection", ENG, BYTE, gameMenu[1].selection1, NONE, "row 0-255",                   \
      "The selected row of text menu MENU_2.")                                                                       \
    V(51, STAGEACTIVELIST, "Stage.ActiveList", ENG, INT, activeStageList, NONE, "PRESENTATION_STAGE, REGULAR_STAGE, BONUS_STAGE, SPECIAL_STAGE", \
      "The stage list of the stage being played; with Stage.ListPos it picks the stage LoadStage loads.")            \
    V(52, STAGELISTPOS, "Stage.ListPos", ENG, INT, stageListPosition, NONE, "position in the list, from 0",          \
      "The stage's position in its list; set it and call LoadStage to go to another stage.")                         \
    V(53, XSCROLLOFFSET, "XScrollOffset", ENG, SPECIAL, ScrollX, NONE, "world pixels",                               \
      "The world x of the screen's left edge; writing it moves the camera's view there for this frame.")             \
    V(54, YSCROLLOFFSET, "YScrollOffset", ENG, SPECIAL, ScrollY, NONE, "world pixels",                               \
      "The world y of the screen's top edge; writing it moves the camera's view there for this frame.")              \
    V(55, GLOBAL, "Global", ENG, SPECIAL, Global, ARRAY, "global variable number",                                   \
      "The game's global variables, by number; a global's own name (from the game configuration) stands "            \
      "for Global[its number].")                                                                                     \
    V(56, STAGETIMEENABLED, "Stage.TimeEnabled", ENG, FLAG, timeEnabled, NONE, "0 or 1",                             \
      "The stage clock runs while this is 1.")                                                                       \
    V(57, STAGEMILLISECONDS, "Stage.MilliSeconds", ENG, INT, stageMilliseconds, NONE, "hundredths of a second, 0-99", \
      "The stage clock's fraction of a second, in hundredths despite the name.")                                     \
    V(58, STAGESECONDS, "Stage.Seconds", ENG, INT, stageSeconds, NONE, "seconds 0-59",                               \
      "The stage clock's seconds.")                                                                                  \
    V(59, STAGEMINUTES, "Stage.Minutes", ENG, INT, stageMinutes, NONE, "minutes 0-59",                               \
      "The stage clock's minutes.")                                                                                  \
    V(60, STAGEACTNO, "Stage.ActNo", ENG, INT, actID, NONE, "",                                                      \
      "The act number of the stage being played.")                                                                   \
    V(61, OBJECTENTITYNO, "Object.EntityNo", OBJ, COMPUTED, EntityNo, ENTITY, "entity slot 0-1183",                  \
      "The entity number the operand addresses: the running object's own slot, or the slot its index picks.")        \
    V(62, PLAYERTYPE, "Player.Type", PLR, BYTE, type, NONE, "character number",                                      \
      "Which loaded character it is.")                                                                               \
    V(63, PLAYERSTATE, "Player.State", PLR, BYTE, state, NONE, "state number 0-255",                                 \
      "The player's state; the matching sub PlayerState runs after sub PlayerMain every frame.")                     \
    V(64, PLAYERCONTROLMODE, "Player.ControlMode", PLR, SBYTE, controlMode, NONE, "-1, 0 or 1",                      \
      "Where the control flags come from: 0 the buttons, -1 the scripts (recorded for replay), 1 the "               \
      "recording of 15 frames ago.")                                                                                 \
    V(65, PLAYERCOLLISIONMODE, "Player.CollisionMode", PLR, BYTE, collisionMode, NONE, "0 floor, 1 left wall, 2 roof, 3 right wall", \
      "The surface the player is moving along.")                                                                     \
    V(66, PLAYERCOLLISIONPLANE, "Player.CollisionPlane", PLR, BYTE, collisionPlane, NONE, "0 or 1",                  \
      "The collision path the player's tile collision uses.")                                                        \
    V(67, PLAYERXPOS, "Player.XPos", PLR, INT, XPos, NONE, "16.16 fixed point world pixels",                         \
      "The player's horizontal world position.")                                                                     \
    V(68, PLAYERYPOS, "Player.YPos", PLR, INT, YPos, NONE, "16.16 fixed point world pixels",                         \
      "The player's vertical world position.")                                                                       \
    V(69, PLAYERSCREENXPOS, "Player.ScreenXPos", PLR, INT, screenXPos, NONE, "screen pixels",                        \
      "The player's position on the screen, set by the camera.")                                                     \
    V(70, PLAYERSCREENYPOS, "Player.ScreenYPos", PLR, INT, screenYPos, NONE, "screen pixels",                        \
      "The player's position on the screen, set by the camera.")                                                     \
    V(71, PLAYERSPEED, "Player.Speed", PLR, INT, speed, NONE, "16.16 fixed point pixels per frame",                  \
      "Ground speed along the surface, positive to the right.")                                                      \
    V(72, PLAYERXVELOCITY, "Player.XVelocity", PLR, INT, XVelocity, NONE, "16.16 fixed point pixels per frame",      \
      "Horizontal velocity.")                                                                                        \
    V(73, PLAYERYVELOCITY, "Player.YVelocity", PLR, INT, YVelocity, NONE, "16.16 fixed point pixels per frame",      \
      "Vertical velocity, positive downwards.")                                                                      \
    V(74, PLAYERGRAVITY, "Player.Gravity", PLR, BYTE, gravity, NONE, "0 or 1",                                       \
      "1 while the player is in the air, 0 on the ground; the tile collision sets it when the player lands "         \
      "or leaves the ground, DefaultJumpAction sets 1.")                                                             \
    V(75, PLAYERANGLE, "Player.Angle", PLR, INT, angle, NONE, "256 steps per turn, 0 = flat floor",                  \
      "The angle of the surface under the player.")                                                                  \
    V(76, PLAYERROTATION, "Player.Rotation", PLR, INT, rotation, NONE, "256 steps per turn",                         \
      "The player's drawing rotation.")                                                                              \
    V(77, PLAYERDIRECTION, "Player.Direction", PLR, BYTE, direction, NONE, "FLIP_NONE (right) or FLIP_X (left)",     \
      "The way the player faces.")                                                                                   \
    V(78, PLAYERANIMATION, "Player.Animation", PLR, BYTE, animation, NONE, "animation number",                       \
      "The player's current animation, by its number in the animation file; changing it starts the new one "         \
      "at frame 0. The engine speeds up 5 (walking), 6 (running), 8 (dash run) and 10 (jumping) with the "           \
      "player's speed, draws 5, 6, 8 and 34 turned by Player.Rotation, moves the player by the hitboxes' "           \
      "difference on changing into or out of 10, and DrawLifeIcon draws 15.")                                        \
    V(79, PLAYERFRAME, "Player.Frame", PLR, BYTE, frame, NONE, "frame number",                                       \
      "The current frame of the player's animation.")                                                                \
    V(80, PLAYERSKIDDING, "Player.Skidding", PLR, BYTE, skidding, NONE, "frames",                                    \
      "Skid timer: 16 when a skid starts.")                                                                          \
    V(81, PLAYERPUSHING, "Player.Pushing", PLR, BYTE, pushing, NONE, "",                                             \
      "Non-zero while pushing against a wall.")                                                                      \
    V(82, PLAYERFRICTIONLOSS, "Player.FrictionLoss", PLR, BYTE, frictionLoss, NONE, "frames",                        \
      "Control lock: while above 0 the ground movement ignores left and right and counts it down.")                  \
    V(83, PLAYERWALKINGSPEED, "Player.WalkingSpeed", PLR, BYTE, walkingSpeed, NONE, "animation speed factor",        \
      "Speed factor of the walking animation, from the character's settings.")                                       \
    V(84, PLAYERRUNNINGSPEED, "Player.RunningSpeed", PLR, BYTE, runningSpeed, NONE, "animation speed factor",        \
      "Speed factor of the running animation, from the character's settings.")                                       \
    V(85, PLAYERJUMPINGSPEED, "Player.JumpingSpeed", PLR, BYTE, jumpingSpeed, NONE, "animation speed factor",        \
      "Speed factor of the jumping animation, from the character's settings.")                                       \
    V(86, PLAYERTRACKSCROLL, "Player.TrackScroll", PLR, BYTE, trackScroll, NONE, "0 or 1",                           \
      "1 while the gravity routine runs (in the air), 0 on the ground; the camera's vertical follow reads "          \
      "it.")                                                                                                         \
    V(87, PLAYERUP, "Player.Up", PLR, BYTE, up, NONE, "0 or 1",                                                      \
      "Control flag: up this frame.")                                                                                \
    V(88, PLAYERDOWN, "Player.Down", PLR, BYTE, down, NONE, "0 or 1",                                                \
      "Control flag: down this frame.")                                                                              \
    V(89, PLAYERLEFT, "Player.Left", PLR, BYTE, left, NONE, "0 or 1",                                                \
      "Control flag: left this frame.")                                                                              \
    V(90, PLAYERRIGHT, "Player.Right", PLR, BYTE, right, NONE, "0 or 1",                                             \
      "Control flag: right this frame.")                                                                             \
    V(91, PLAYERJUMPPRESS, "Player.JumpPress", PLR, BYTE, jumpPress, NONE, "0 or 1",                                 \
      "Control flag: a jump button was pressed this frame.")                                                         \
    V(92, PLAYERJUMPHOLD, "Player.JumpHold", PLR, BYTE, jumpHold, NONE, "0 or 1",                                    \
      "Control flag: a jump button is held.")                                                                        \
    V(93, PLAYERFOLLOWPLAYER1, "Player.FollowPlayer1", PLR, BYTE, followPlayer1, NONE, "",                           \
      "A value for the scripts; the engine's movement does not read it.")                                            \
    V(94, PLAYERLOOKPOS, "Player.LookPos", PLR, INT, lookPos, NONE, "pixels",                                        \
      "How far the camera looks up (negative) or down (positive) from the player.")                                  \
    V(95, PLAYERWATER, "Player.Water", PLR, BYTE, water, NONE, "",                                                   \
      "A value for the scripts; the engine's movement does not read it.")                                            \
    V(96, PLAYERTOPSPEED, "Player.TopSpeed", PLR, INT, stats.topSpeed, NONE, "16.16 fixed point pixels per frame",   \
      "Fastest speed that running accelerates to (default 6 pixels per frame).")                                     \
    V(97, PLAYERACCELERATION, "Player.Acceleration", PLR, INT, stats.acceleration, NONE, "16.16 fixed point pixels per frame per frame", \
      "Ground acceleration (default 0xC00).")                                                                        \
    V(98, PLAYERDECELERATION, "Player.Deceleration", PLR, INT, stats.deceleration, NONE, "16.16 fixed point pixels per frame per frame", \
      "Ground friction without input (default 0xC00).")                                                              \
    V(99, PLAYERAIRACCELERATION, "Player.AirAcceleration", PLR, INT, stats.airAcceleration, NONE, "16.16 fixed point pixels per frame per frame", \
      "Acceleration in the air (default 0x1800).")                                                                   \
    V(100, PLAYERAIRDECELERATION, "Player.AirDeceleration", PLR, INT, stats.airDeceleration, NONE, "16.16 fixed point pixels per frame per frame", \
      "Rolling friction (default 0x600).")                                                                           \
    V(101, PLAYERGRAVITYSTRENGTH, "Player.GravityStrength", PLR, INT, stats.gravityStrength, NONE, "16.16 fixed point pixels per frame per frame", \
      "Gravity added to Player.YVelocity in the air (default 0x3800).")                                              \
    V(102, PLAYERJUMPSTRENGTH, "Player.JumpStrength", PLR, INT, stats.jumpStrength, NONE, "16.16 fixed point pixels per frame", \
      "Speed of a jump off the surface (default 0x68000).")                                                          \
    V(103, PLAYERROLLINGACCELERATION, "Player.RollingAcceleration", PLR, INT, stats.rollingAcceleration, NONE, "16.16 fixed point pixels per frame per frame", \
      "A value for the scripts; the engine neither sets nor reads it.")                                              \
    V(104, PLAYERROLLINGDECELERATION, "Player.RollingDeceleration", PLR, INT, stats.rollingDeceleration, NONE, "16.16 fixed point pixels per frame per frame", \
      "Braking while rolling against the motion, and the slope's pull uphill (default 0x2000).")                     \
    V(105, PLAYERENTITYNO, "Player.EntityNo", ENG, READONLY, activePlayer, NONE, "player slot 0 or 1",               \
      "The slot of the player the Player variables address.")                                                        \
    V(106, PLAYERCOLLISIONLEFT, "Player.CollisionLeft", PLR, COMPUTED, HitboxLeft, NONE, "pixels from the centre",   \
      "Left edge of the hitbox of the player's current animation frame (0 when the frame has none).")                \
    V(107, PLAYERCOLLISIONTOP, "Player.CollisionTop", PLR, COMPUTED, HitboxTop, NONE, "pixels from the centre",      \
      "Top edge of the hitbox of the player's current animation frame.")                                             \
    V(108, PLAYERCOLLISIONRIGHT, "Player.CollisionRight", PLR, COMPUTED, HitboxRight, NONE, "pixels from the centre", \
      "Right edge of the hitbox of the player's current animation frame.")                                           \
    V(109, PLAYERCOLLISIONBOTTOM, "Player.CollisionBottom", PLR, COMPUTED, HitboxBottom, NONE, "pixels from the centre", \
      "Bottom edge of the hitbox of the player's current animation frame.")                                          \
    V(110, PLAYERFLAILING, "Player.Flailing", PLR, SPECIAL, Flailing, ARRAY, "index 0-2, bytes",                     \
      "Three bytes set by the tile collision (and free for the scripts); the index picks one and must be "           \
      "given.")                                                                                                      \
    V(111, STAGEPAUSEENABLED, "Stage.PauseEnabled", ENG, FLAG, pauseEnabled, NONE, "0 or 1",                         \
      "Start pauses the stage while this is 1.")                                                                     \
    V(112, STAGELISTSIZE, "Stage.ListSize", ENG, COMPUTED, ListSize, NONE, "number of stages",                       \
      "How many stages the active stage list holds.")                                                                \
    V(113, PLAYERTIMER, "Player.Timer", PLR, INT, timer, NONE, "0 or 1",                                             \
      "1 from a jump until the jump can no longer be cut short by letting go of the button.")                        \
    V(114, PLAYERANIMATIONSPEED, "Player.AnimationSpeed", PLR, BYTE, animationSpeed, NONE, "animation speed",        \
      "Speed of the current animation; set to 0 before the player's scripts run each frame.")                        \
    V(115, PLAYERTILECOLLISIONS, "Player.TileCollisions", PLR, BYTE, tileCollisions, NONE, "0 or 1",                 \
      "The player collides with the stage's tiles while this is non-zero.")                                          \
    V(116, PLAYEROBJECTINTERACTION, "Player.ObjectInteraction", PLR, BYTE, objectInteraction, NONE, "0 or 1",        \
      "Objects run their sub ObjectPlayerInteraction for this player while this is non-zero.")                       \
    V(117, STAGECAMERAENABLED, "Stage.CameraEnabled", ENG, INT, cameraEnabled, NONE, "0 or 1",                       \
      "The camera follows player 0 while this is non-zero; at 0 the view stays where it is.")                        \
    V(118, STAGECAMERASTYLE, "Stage.CameraStyle", ENG, INT, cameraStyle, NONE, "0, 1, other",                        \
      "How the camera follows player 0: 0 with a dead zone and eased vertical movement, 1 keeping the "              \
      "player centred with a lead ahead of a fast player; any other value: the camera does not move.")               \
    V(119, MUSICVOLUME, "Music.Volume", ENG, SPECIAL, MusicVolume, NONE, "0-100",                                    \
      "The music volume. Writing sets the mixer's music volume, logs \"SetMusicVolume() called\" and keeps "         \
      "the value cut to 0-100.")                                                                                     \
    V(120, MUSICCURRENTTRACK, "Music.CurrentTrack", ENG, READONLY, trackID, NONE, "track slot",                      \
      "The music track slot playing last.")                                                                          \
    V(121, PLAYERVISIBLE, "Player.Visible", PLR, BYTE, visible, NONE, "0 or 1",                                      \
      "The player is drawn while non-zero.")                                                                         \
    V(122, STAGENEWXBOUNDARY1, "Stage.NewXBoundary1", ENG, INT, newXBoundary1, NONE, "world pixels",                 \
      "Left camera limit to move to; the camera eases its limit towards it.")                                        \
    V(123, STAGENEWXBOUNDARY2, "Stage.NewXBoundary2", ENG, INT, newXBoundary2, NONE, "world pixels",                 \
      "Right camera limit to move to.")                                                                              \
    V(124, STAGENEWYBOUNDARY1, "Stage.NewYBoundary1", ENG, INT, newYBoundary1, NONE, "world pixels",                 \
      "Top camera limit to move to.")                                                                                \
    V(125, STAGENEWYBOUNDARY2, "Stage.NewYBoundary2", ENG, INT, newYBoundary2, NONE, "world pixels",                 \
      "Bottom camera limit to move to.")                                                                             \
    V(126, STAGEXBOUNDARY1, "Stage.XBoundary1", ENG, SPECIAL, XBoundary1, NONE, "world pixels",                      \
      "Left camera limit. A write that changes it sets Stage.NewXBoundary1 too (no easing); an equal value "         \
      "changes nothing.")                                                                                            \
    V(127, STAGEXBOUNDARY2, "Stage.XBoundary2", ENG, SPECIAL, XBoundary2, NONE, "world pixels",                      \
      "Right camera limit; a write that changes it sets Stage.NewXBoundary2 too.")                                   \
    V(128, STAGEYBOUNDARY1, "Stage.YBoundary1", ENG, SPECIAL, YBoundary1, NONE, "world pixels",                      \
      "Top camera limit; a write that changes it sets Stage.NewYBoundary1 too.")                                     \
    V(129, STAGEYBOUNDARY2, "Stage.YBoundary2", ENG, SPECIAL, YBoundary2, NONE, "world pixels",                      \
      "Bottom camera limit; a write that changes it sets Stage.NewYBoundary2 too.")                                  \
    V(130, OBJECTOUTOFBOUNDS, "Object.OutOfBounds", OBJ, COMPUTED, OutOfBounds, ENTITY, "0 or 1",                    \
      "1 when the object is outside the area where priority-0 objects run (see Object.Priority), else 0.")           \

// ---------------------------------------------------------------------------
// Built-in functions. The row's number is the opcode: the rows stay in this
// order and a new built-in is added at the end.
//
// F(opcode, ID, "Name", family, compare, writeBack, "operands", "description")
//   family   ARITH     assignment and arithmetic on operand 0
//            CHECK     comparison into CheckResult
//            IF, WHILE the block openers that if and while statements become
//            SWITCH    the opener that a switch statement becomes
//            CLOSE     else, endif, loop, break, endswitch
//            END       the end of a subroutine
//            BUILTIN   a library call (ScriptBuiltins.cpp)
//   compare  the comparison of CHECK, IF and WHILE rows, else NONE
//   writeBack WB: after the call every variable operand is written back from
//            its operand value, in operand order; NOWB: operands are inputs
//   operands comma-separated names in order: "name*" is a result (write a
//            variable there), "\"name\"" a string constant, "#name" the
//            block's jump-table index, which the statement writes itself
#define KESTAL_SCRIPT_FUNCTIONS(F)                                                                                   \
    F(0, END, "End", END, NONE, NOWB, "",                                                                            \
      "Ends the subroutine; endsub writes it.")                                                                      \
    F(1, EQUAL, "Equal", ARITH, NONE, WB, "a*, b",                                                                   \
      "a = b. Written a=b.")                                                                                         \
    F(2, ADD, "Add", ARITH, NONE, WB, "a*, b",                                                                       \
      "a = a + b, wrapping at 32 bits. Written a+=b.")                                                               \
    F(3, SUB, "Sub", ARITH, NONE, WB, "a*, b",                                                                       \
      "a = a - b, wrapping at 32 bits. Written a-=b.")                                                               \
    F(4, INC, "Inc", ARITH, NONE, WB, "a*",                                                                          \
      "a = a + 1. Written a++.")                                                                                     \
    F(5, DEC, "Dec", ARITH, NONE, WB, "a*",                                                                          \
      "a = a - 1. Written a--.")                                                                                     \
    F(6, MUL, "Mul", ARITH, NONE, WB, "a*, b",                                                                       \
      "a = a * b, wrapping at 32 bits. Written a*=b.")                                                               \
    F(7, DIV, "Div", ARITH, NONE, WB, "a*, b",                                                                       \
      "a = a / b, rounded towards zero; dividing by 0 gives 2147483647 for a positive a, -2147483648 for a "         \
      "negative one, 0 for 0. Written a/=b.")                                                                        \
    F(8, SHR, "ShR", ARITH, NONE, WB, "a*, b",                                                                       \
      "a = a >> b, keeping the sign; b is taken modulo 32. Written a>>=b.")                                          \
    F(9, SHL, "ShL", ARITH, NONE, WB, "a*, b",                                                                       \
      "a = a << b; b is taken modulo 32. Written a<<=b.")                                                            \
    F(10, AND, "And", ARITH, NONE, WB, "a*, b",                                                                      \
      "a = a AND b, bit by bit. Written a&=b.")                                                                      \
    F(11, OR, "Or", ARITH, NONE, WB, "a*, b",                                                                        \
      "a = a OR b, bit by bit. Written a|=b.")                                                                       \
    F(12, XOR, "Xor", ARITH, NONE, WB, "a*, b",                                                                      \
      "a = a XOR b, bit by bit. Written a^=b.")                                                                      \
    F(13, NOT, "Not", ARITH, NONE, WB, "a*",                                                                         \
      "a = NOT a, every bit flipped.")                                                                               \
    F(14, FLIPSIGN, "FlipSign", ARITH, NONE, WB, "a*",                                                               \
      "a = -a.")                                                                                                     \
    F(15, CHECKEQUAL, "CheckEqual", CHECK, EQ, NOWB, "a, b",                                                         \
      "CheckResult = 1 if a equals b, else 0.")                                                                      \
    F(16, CHECKGREATER, "CheckGreater", CHECK, GT, NOWB, "a, b",                                                     \
      "CheckResult = 1 if a > b, else 0.")                                                                           \
    F(17, CHECKLOWER, "CheckLower", CHECK, LT, NOWB, "a, b",                                                         \
      "CheckResult = 1 if a < b, else 0.")                                                                           \
    F(18, CHECKNOTEQUAL, "CheckNotEqual", CHECK, NE, NOWB, "a, b",                                                   \
      "CheckResult = 1 if a differs from b, else 0.")                                                                \
    F(19, IFEQUAL, "IfEqual", IF, EQ, NOWB, "#block, a, b",                                                          \
      "What if(a==b) becomes.")                                                                                      \
    F(20, IFGREATER, "IfGreater", IF, GT, NOWB, "#block, a, b",                                                      \
      "What if(a>b) becomes.")                                                                                       \
    F(21, IFGREATEROREQUAL, "IfGreaterOrEqual", IF, GE, NOWB, "#block, a, b",                                        \
      "What if(a>=b) becomes.")                                                                                      \
    F(22, IFLOWER, "IfLower", IF, LT, NOWB, "#block, a, b",                                                          \
      "What if(a<b) becomes.")                                                                                       \
    F(23, IFLOWEROREQUAL, "IfLowerOrEqual", IF, LE, NOWB, "#block, a, b",                                            \
      "What if(a<=b) becomes.")                                                                                      \
    F(24, IFNOTEQUAL, "IfNotEqual", IF, NE, NOWB, "#block, a, b",                                                    \
      "What if(a!=b) becomes.")                                                                                      \
    F(25, ELSE, "else", CLOSE, NONE, NOWB, "",                                                                       \
      "Ends the then-part of an if; the else-part follows.")                                                         \
    F(26, ENDIF, "endif", CLOSE, NONE, NOWB, "",                                                                     \
      "Ends an if.")                                                                                                 \
    F(27, WEQUAL, "WEqual", WHILE, EQ, NOWB, "#block, a, b",                                                         \
      "What while(a==b) becomes.")                                                                                   \
    F(28, WGREATER, "WGreater", WHILE, GT, NOWB, "#block, a, b",                                                     \
      "What while(a>b) becomes.")                                                                                    \
    F(29, WGREATEROREQUAL, "WGreaterOrEqual", WHILE, GE, NOWB, "#block, a, b",                                       \
      "What while(a>=b) becomes.")                                                                                   \
    F(30, WLOWER, "WLower", WHILE, LT, NOWB, "#block, a, b",                                                         \
      "What while(a<b) becomes.")                                                                                    \
    F(31, WLOWEROREQUAL, "WLowerOrEqual", WHILE, LE, NOWB, "#block, a, b",                                           \
      "What while(a<=b) becomes.")                                                                                   \
    F(32, WNOTEQUAL, "WNotEqual", WHILE, NE, NOWB, "#block, a, b",                                                   \
      "What while(a!=b) becomes.")                                                                                   \
    F(33, LOOP, "loop", CLOSE, NONE, NOWB, "",                                                                       \
      "Ends a while: goes back to its test.")                                                                        \
    F(34, SWITCH, "switch", SWITCH, NONE, NOWB, "#block, value",                                                     \
      "What switch value becomes: goes to the case label of value, or to default (or past endswitch) when "          \
      "no case matches. Cases fall through into the next one unless a break intervenes.")                            \
    F(35, BREAK, "break", CLOSE, NONE, NOWB, "",                                                                     \
      "Leaves the innermost switch, past its endswitch.")                                                            \
    F(36, ENDSWITCH, "endswitch", CLOSE, NONE, NOWB, "",                                                             \
      "Ends a switch.")                                                                                              \
    F(37, RAND, "Rand", BUILTIN, NONE, WB, "a*, n",                                                                  \
      "a = a pseudo-random number from 0 to n - 1 (0 when n is 0); the sequence is the same at every start.")        \
    F(38, SIN, "Sin", BUILTIN, NONE, WB, "a*, angle",                                                                \
      "a = the sine of angle (512 steps per turn), times 512.")                                                      \
    F(39, COS, "Cos", BUILTIN, NONE, WB, "a*, angle",                                                                \
      "a = the cosine of angle (512 steps per turn), times 512.")                                                    \
    F(40, SIN256, "Sin256", BUILTIN, NONE, WB, "a*, angle",                                                          \
      "a = the sine of angle (256 steps per turn), times 256.")                                                      \
    F(41, COS256, "Cos256", BUILTIN, NONE, WB, "a*, angle",                                                          \
      "a = the cosine of angle (256 steps per turn), times 256.")                                                    \
    F(42, SINCHANGE, "SinChange", BUILTIN, NONE, WB, "a*, angle, shift, plus, minus",                                \
      "a = plus + (Sin of angle >> shift) - minus; the sine is the 512-step one, times 512.")                        \
    F(43, COSCHANGE, "CosChange", BUILTIN, NONE, WB, "a*, angle, shift, plus, minus",                                \
      "a = plus + (Cos of angle >> shift) - minus; the cosine is the 512-step one, times 512.")                      \
    F(44, ATAN2, "ATan2", BUILTIN, NONE, NOWB, "a, x, y",                                                            \
      "Does nothing.")                                                                                               \
    F(45, INTERPOLATE, "Interpolate", BUILTIN, NONE, WB, "a*, from, to, t",                                          \
      "a = (from * (256 - t) + to * t) >> 8: t = 0 gives from, 256 gives to.")                                       \
    F(46, INTERPOLATEXY, "InterpolateXY", BUILTIN, NONE, WB, "x*, y*, toX, fromX, toY, fromY, t",                    \
      "x = (fromX * (256 - t) >> 8) + (toX * t >> 8) and y likewise: t = 0 gives from, 256 gives to.")               \
    F(47, LOADSPRITESHEET, "LoadSpriteSheet", BUILTIN, NONE, NOWB, "\"file\"",                                       \
      "Loads the sprite sheet Data/Sprites/file (GIF, BMP, GFX) for the object's type; its frames draw "             \
      "from it.")                                                                                                    \
    F(48, REMOVESPRITESHEET, "RemoveSpriteSheet", BUILTIN, NONE, NOWB, "\"file\"",                                   \
      "Unloads the sprite sheet loaded from file.")                                                                  \
    F(49, DRAWSPRITE, "DrawSprite", BUILTIN, NONE, NOWB, "frame",                                                    \
      "Draws sprite frame frame of the object's type at the object's position, unflipped.")                          \
    F(50, DRAWSPRITEXY, "DrawSpriteXY", BUILTIN, NONE, NOWB, "frame, x, y",                                          \
      "Draws sprite frame frame at world position (x, y), in 16.16 fixed point.")                                    \
    F(51, DRAWSPRITESCREENXY, "DrawSpriteScreenXY", BUILTIN, NONE, NOWB, "frame, x, y",                              \
      "Draws sprite frame frame at screen pixel (x, y).")                                                            \
    F(52, DRAWSPRITE3D, "DrawSprite3D", BUILTIN, NONE, NOWB, "frame",                                                \
      "Does nothing.")                                                                                               \
    F(53, DRAWNUMBERS, "DrawNumbers", BUILTIN, NONE, NOWB, "frame, x, y, value, digits, spacing, allDigits",         \
      "Draws value in decimal with the type's frames frame+0 ... frame+9, the last digit at screen pixel "           \
      "(x, y) and each further one spacing pixels to the left, digits places in all; leading zeros only "            \
      "when allDigits is non-zero (at most 32 digits).")                                                             \
    F(54, DRAWACTNAME, "DrawActName", BUILTIN, NONE, NOWB, "frame, x, y, word, capital, gap, spacing",               \
      "Draws word 1 (before the '-') or word 2 of the act's title with the type's letter frames from "               \
      "frame, at screen pixel (x, y); capital 1 draws the first letter from frame and the rest from frame "          \
      "+ 26.")                                                                                                       \
    F(55, DRAWMENU, "DrawMenu", BUILTIN, NONE, NOWB, "menu, x, y",                                                   \
      "Draws text menu MENU_1 or MENU_2 at screen pixel (x, y) with the type's sprite sheet as the font.")           \
    F(56, SPRITEFRAME, "SpriteFrame", BUILTIN, NONE, NOWB, "pivotX, pivotY, width, height, sprX, sprY",              \
      "Defines the type's next sprite frame: the sheet rectangle at (sprX, sprY) of width by height, drawn "         \
      "with its top left at (pivotX, pivotY) from the position. Only in sub ObjectStartup, at most 4096 "            \
      "frames for the stage.")                                                                                       \
    F(57, SETDEBUGICON, "SetDebugIcon", BUILTIN, NONE, NOWB, "a, b, c, d, e, f",                                     \
      "Does nothing.")                                                                                               \
    F(58, LOADPALETTE, "LoadPalette", BUILTIN, NONE, NOWB, "\"file\", start, end",                                   \
      "Loads palette entries start to end - 1 from the palette file file, named by its whole path "                  \
      "(\"Data/Palettes/Water.act\"); 3 bytes (red, green, blue) per entry.")                                        \
    F(59, ROTATEPALETTE, "RotatePalette", BUILTIN, NONE, NOWB, "start, end, right",                                  \
      "Rotates palette entries start to end (both included) by one place, to the right when right is "               \
      "non-zero.")                                                                                                   \
    F(60, SETFADE, "SetFade", BUILTIN, NONE, NOWB, "r, g, b, amount, start, end",                                    \
      "Mixes palette entries start to end towards the colour (r, g, b) by amount (0 none, 255 all) for "             \
      "this frame only: call it every frame the fade lasts. The range includes both ends.")                          \
    F(61, SETWATERCOLOR, "SetWaterColor", BUILTIN, NONE, NOWB, "a, b, c, d",                                         \
      "Does nothing.")                                                                                               \
    F(62, SETBLENDTABLE, "SetBlendTable", BUILTIN, NONE, NOWB, "alpha, type, count, first",                          \
      "With type 1: builds the blend table that INK_BLEND drawing uses. Each pair of colours becomes the "           \
      "brightness of the sprite's colour (weight alpha of 255) mixed with the screen's, as one of count "            \
      "palette entries from first (a ramp of your palette). Type 0 clears the table; others change nothing.")        \
    F(63, SETTINTTABLE, "SetTintTable", BUILTIN, NONE, NOWB, "alpha, level, type, count, first, table",              \
      "Builds tint table table (0-3), which FX_TINT drawing (table 0) and DrawTintRect use: each colour's "          \
      "brightness (type 0; 1, 2, 3: its red, green or blue) mixed towards level by alpha of 255, as one of "         \
      "count palette entries from first. Other types and tables change nothing.")                                    \
    F(64, CLEARSCREEN, "ClearScreen", BUILTIN, NONE, NOWB, "colour",                                                 \
      "Fills the frame with palette entry colour.")                                                                  \
    F(65, DRAWSPRITEFX, "DrawSpriteFX", BUILTIN, NONE, NOWB, "frame, fx, x, y",                                      \
      "Draws sprite frame frame at world position (x, y) (16.16) with effect fx: FX_SCALE (Object.Scale), "          \
      "FX_ROTATE (Object.Rotation), FX_INK (Object.InkEffect) or FX_TINT; Object.Direction flips it.")               \
    F(66, DRAWSPRITESCREENFX, "DrawSpriteScreenFX", BUILTIN, NONE, NOWB, "frame, fx, x, y",                          \
      "As DrawSpriteFX, at screen pixel (x, y).")                                                                    \
    F(67, DRAWLIFEICON, "DrawLifeIcon", BUILTIN, NONE, NOWB, "x, y",                                                 \
      "Draws the life icon of player 0's character at screen pixel (x, y).")                                         \
    F(68, SETUPMENU, "SetupMenu", BUILTIN, NONE, NOWB, "menu, rows, selections, alignment",                          \
      "Empties the text of menu MENU_1 or MENU_2 and sets its row count to rows (give 0: a larger number "           \
      "keeps rows without text), how its selection is drawn (1: row Menu1.Selection (Menu2.Selection) "              \
      "highlighted; 2: that row and a second; 3: also the last row flagged by its highlight at or above "            \
      "it; other: no rows drawn) and its alignment at the x DrawMenu gives (0 left edge, 1 right edge, 2 "           \
      "centre).")                                                                                                    \
    F(69, ADDMENUENTRY, "AddMenuEntry", BUILTIN, NONE, NOWB, "menu, \"text\", highlight",                            \
      "Adds the row text to the menu (upper-case letters, digits and a few signs: the system font's "                \
      "glyphs) with its highlight flag, which counts for a menu of selection count 3.")                              \
    F(70, EDITMENUENTRY, "EditMenuEntry", BUILTIN, NONE, NOWB, "menu, \"text\", row, highlight",                     \
      "Replaces row row of the menu with text and sets its highlight.")                                              \
    F(71, LOADSTAGE, "LoadStage", BUILTIN, NONE, NOWB, "",                                                           \
      "Loads the stage at Stage.ListPos of Stage.ActiveList; the running frame finishes first, and the new "         \
      "stage runs from the next frame.")                                                                             \
    F(72, DRAWTINTRECT, "DrawTintRect", BUILTIN, NONE, NOWB, "x, y, width, height, table",                           \
      "Tints the screen rectangle at pixel (x, y) of width by height through tint table table.")                     \
    F(73, RESETOBJECTENTITY, "ResetObjectEntity", BUILTIN, NONE, NOWB, "slot, type, property, x, y",                 \
      "Makes entity slot a new object of type type with property value property at world position (x, y) "           \
      "(16.16), every other field reset (scale 512, draw order 3).")                                                 \
    F(74, PLAYEROBJECTCOLLISION, "PlayerObjectCollision", BUILTIN, NONE, NOWB, "kind, left, top, right, bottom",     \
      "Tests the player against the box (left, top, right, bottom), in pixels from the object's position: "          \
      "kind C_TOUCH only tests (CheckResult 1: overlap), C_BOX makes the box solid (CheckResult 1 landed "           \
      "on top, 2 hit its left side, 3 its right side, 4 its bottom, 0 none), C_PLATFORM lets the player "            \
      "land on the top when falling (CheckResult 1). For sub ObjectPlayerInteraction.")                              \
    F(75, CREATETEMPOBJECT, "CreateTempObject", BUILTIN, NONE, NOWB, "type, property, x, y",                         \
      "Creates an object of type type with property value property at world position (x, y) (16.16) in the "         \
      "temporary slots 1056-1183 (the next one after the last created, after 1183 again 1056, taken over "           \
      "when it is in use), with priority 1 (always active); address it with [TempObjectPos].")                       \
    F(76, DEFAULTGROUNDMOVEMENT, "DefaultGroundMovement", BUILTIN, NONE, WB, "",                                     \
      "The player's built-in running on the ground: acceleration, skidding, friction and the slopes' pull.")         \
    F(77, DEFAULTAIRMOVEMENT, "DefaultAirMovement", BUILTIN, NONE, WB, "",                                           \
      "The player's built-in control in the air.")                                                                   \
    F(78, DEFAULTROLLINGMOVEMENT, "DefaultRollingMovement", BUILTIN, NONE, WB, "",                                   \
      "The player's built-in rolling; sets Player.State to 0 when the roll stops on flat ground.")                   \
    F(79, DEFAULTGRAVITYTRUE, "DefaultGravityTrue", BUILTIN, NONE, WB, "",                                           \
      "The player's built-in fall: gravity, the cut-short jump and Player.XVelocity from Player.Speed.")             \
    F(80, DEFAULTGRAVITYFALSE, "DefaultGravityFalse", BUILTIN, NONE, WB, "",                                         \
      "Sets the player's velocities from Player.Speed along the surface's angle.")                                   \
    F(81, DEFAULTJUMPACTION, "DefaultJumpAction", BUILTIN, NONE, WB, "",                                             \
      "Makes the player jump off the surface with Player.JumpStrength.")                                             \
    F(82, SETMUSICTRACK, "SetMusicTrack", BUILTIN, NONE, NOWB, "\"file\", track, loop",                              \
      "Names the music file Data/Music/file for track slot track (0-15), played over and over when loop is "         \
      "1. Every stage load empties all 16 slots.")                                                                   \
    F(83, PLAYMUSIC, "PlayMusic", BUILTIN, NONE, NOWB, "track",                                                      \
      "Loads and plays track slot track (0-15), replacing the music playing; a number outside 0-15 stops "           \
      "the music.")                                                                                                  \
    F(84, STOPMUSIC, "StopMusic", BUILTIN, NONE, NOWB, "",                                                           \
      "Stops the music; Music.CurrentTrack keeps its value.")                                                        \
    F(85, PLAYSFX, "PlaySfx", BUILTIN, NONE, NOWB, "sfx, loop",                                                      \
      "Plays sound effect sfx: the manifest's sounds from 0, the stage's after them; loop 1 repeats it "             \
      "until StopSfx.")                                                                                              \
    F(86, STOPSFX, "StopSfx", BUILTIN, NONE, NOWB, "sfx",                                                            \
      "Stops sound effect sfx (numbered as for PlaySfx).")                                                           \
    F(87, SETSFXATTRIBUTES, "SetSfxAttributes", BUILTIN, NONE, NOWB, "sfx, loopCount, pan",                          \
      "Plays sound effect sfx on a channel of its own, repeated loopCount more times (-1: until StopSfx) "           \
      "and panned by pan (-128 left to 127 right, 0 centre).")                                                       \
    F(88, OBJECTTILECOLLISION, "ObjectTileCollision", BUILTIN, NONE, NOWB, "side, xOffset, yOffset, path",           \
      "With side 0 (the floor): when the point (xOffset, yOffset) pixels from the object has sunk into a "           \
      "floor tile of collision plane path (0 A, 1 B), moves the object up so the point is on the surface "           \
      "and sets CheckResult to 1, else 0. Other sides do nothing.")                                                  \
    F(89, OBJECTTILEGRIP, "ObjectTileGrip", BUILTIN, NONE, NOWB, "side, xOffset, yOffset, path",                     \
      "With side 0: looks for the floor at the point (xOffset, yOffset) pixels from the object, 16 pixels "          \
      "up and down, on collision plane path; found within 15 pixels, moves the object so the point is on "           \
      "the surface and sets CheckResult to 1 (0: no floor, a ledge). Other sides do nothing.")                       \
    F(90, LOADVIDEO, "LoadVideo", BUILTIN, NONE, NOWB, "\"file\"",                                                   \
      "Loads a video (KZV) from Data/Sprites/file as the type's sprite sheet.")                                      \
    F(91, NEXTVIDEOFRAME, "NextVideoFrame", BUILTIN, NONE, NOWB, "",                                                 \
      "Shows the next frame of the loaded video.")                                                                   \
    F(92, PLAYSTAGESFX, "PlayStageSfx", BUILTIN, NONE, NOWB, "sfx, loop",                                            \
      "Plays the stage's own sound effect sfx (its stage.json list, from 0); loop 1 repeats it until "               \
      "StopStageSfx.")                                                                                               \
    F(93, STOPSTAGESFX, "StopStageSfx", BUILTIN, NONE, NOWB, "sfx",                                                  \
      "Stops stage sound effect sfx.")                                                                               \

// ---------------------------------------------------------------------------
// Operators. Arithmetic statements (a+=b) and the comparisons of if and
// while, in the order the compiler searches a line for them: the last one
// found wins, so a longer token follows the shorter one it contains.
//
// O("token", FUNCTION)                 the arithmetic function it becomes
// C("token", ID, ifFunction, whileFunction, "C++ operator")
#define KESTAL_SCRIPT_OPERATORS(O)                                                                                   \
    O("=", EQUAL) O("+=", ADD) O("-=", SUB) O("++", INC) O("--", DEC) O("*=", MUL) O("/=", DIV) O(">>=", SHR)        \
    O("<<=", SHL) O("&=", AND) O("|=", OR) O("^=", XOR)
// Row order carries three meanings at once. It is the search order, so >= stands after > and <=
// after <. It numbers SCRIPTCMP_ from 0: EQ 0, GT 1, GE 2, LT 3, LE 4, NE 5. And row k has to name
// opcodes FUNC_IFEQUAL + k and FUNC_WEQUAL + k: >= is row 2, giving 19 + 2 = 21 IfGreaterOrEqual
// and 27 + 2 = 29 WGreaterOrEqual. TokensInOpcodeOrder in ScriptLanguage.cpp stops the build when
// that last link breaks. The op column is a bare C++ operator, not a string, so a macro can place
// it between two values.
#define KESTAL_SCRIPT_COMPARISONS(C)                                                                                 \
    C("==", EQ, IFEQUAL, WEQUAL, ==)                                                                                 \
    C(">", GT, IFGREATER, WGREATER, >)                                                                               \
    C(">=", GE, IFGREATEROREQUAL, WGREATEROREQUAL, >=)                                                               \
    C("<", LT, IFLOWER, WLOWER, <)                                                                                   \
    C("<=", LE, IFLOWEROREQUAL, WLOWEROREQUAL, <=)                                                                   \
    C("!=", NE, IFNOTEQUAL, WNOTEQUAL, !=)

// ---------------------------------------------------------------------------
// Built-in aliases: names every script may use for these numbers. A script's
// own #alias lines follow them in the alias table, which holds the built-in
// ones in the order of these lines.
//
// A("name", "value", "description")   an alias, one row for each name
// AGAIN("name")                       the alias table holds that row's alias
//                                     once more in this slot: the slot changes
//                                     no name's meaning (the row's own slot
//                                     has already replaced the name), but it
//                                     is taken from the slots a file's own
//                                     aliases have (ALIAS_COUNT - ALIAS_BUILTIN_COUNT)
#define KESTAL_SCRIPT_ALIASES(A, AGAIN)                                                                              \
    A("true", "1",                                                                                                   \
      "1")                                                                                                           \
    A("false", "0",                                                                                                  \
      "0")                                                                                                           \
    A("FX_SCALE", "0",                                                                                               \
      "DrawSpriteFX effect: scaled by Object.Scale")                                                                 \
    A("FX_ROTATE", "1",                                                                                              \
      "DrawSpriteFX effect: rotated by Object.Rotation")                                                             \
    A("FX_INK", "2",                                                                                                 \
      "DrawSpriteFX effect: drawn with Object.InkEffect")                                                            \
    A("PRESENTATION_STAGE", "0",                                                                                     \
      "Stage.ActiveList: the presentation stages (title screens)")                                                   \
    A("REGULAR_STAGE", "1",                                                                                          \
      "Stage.ActiveList: the regular stages")                                                                        \
    A("BONUS_STAGE", "2",                                                                                            \
      "Stage.ActiveList: the bonus stages")                                                                          \
    A("SPECIAL_STAGE", "3",                                                                                          \
      "Stage.ActiveList: the special stages")                                                                        \
    A("MENU_1", "0",                                                                                                 \
      "text menu 1 (Menu1.Selection)")                                                                               \
    A("MENU_2", "1",                                                                                                 \
      "text menu 2 (Menu2.Selection)")                                                                               \
    A("C_TOUCH", "0",                                                                                                \
      "PlayerObjectCollision: only test for a touch")                                                                \
    A("C_BOX", "1",                                                                                                  \
      "PlayerObjectCollision: a solid box")                                                                          \
    A("C_PLATFORM", "2",                                                                                             \
      "PlayerObjectCollision: a platform to stand on")                                                               \
    A("INK_NONE", "0",                                                                                               \
      "Object.InkEffect: drawn as it is")                                                                            \
    A("INK_BLEND", "1",                                                                                              \
      "Object.InkEffect: blended through the blend table")                                                           \
    A("INK_TINT", "2",                                                                                               \
      "Object.InkEffect: tinted through tint table 0")                                                               \
    AGAIN("FX_SCALE")                                                                                                \
    AGAIN("FX_ROTATE")                                                                                               \
    AGAIN("FX_INK")                                                                                                  \
    A("FX_TINT", "3",                                                                                                \
      "DrawSpriteFX effect: tinted when Object.InkEffect is INK_TINT, else scaled")                                  \
    A("FLIP_NONE", "0",                                                                                              \
      "Object.Direction: not flipped")                                                                               \
    A("FLIP_X", "1",                                                                                                 \
      "Object.Direction: mirrored left to right")                                                                    \
    A("FLIP_Y", "2",                                                                                                 \
      "Object.Direction: upside down")                                                                               \
    A("FLIP_XY", "3",                                                                                                \
      "Object.Direction: both")                                                                                      \

// ---------------------------------------------------------------------------
// Subroutine headers: sub <Name> opens a subroutine, endsub closes it (the
// space after sub is optional, letter case is not significant except in the
// PlayerState prefix, which a state number or alias follows).
//
// S(SUB_ID, number, "Name", "description")
#define KESTAL_SCRIPT_SUBS(S)                                                                                        \
    S(SUB_MAIN, 0, "ObjectMain",                                                                                     \
      "Runs every frame for every active object of the type.")                                                       \
    S(SUB_PLAYERINTERACTION, 1, "ObjectPlayerInteraction",                                                           \
      "Runs every frame, after ObjectMain, once for each player that interacts with objects.")                       \
    S(SUB_DRAW, 2, "ObjectDraw",                                                                                     \
      "Runs when the object's draw list is drawn, between the tile layers.")                                         \
    S(SUB_SETUP, 3, "ObjectStartup",                                                                                 \
      "Runs once per type when the stage loads, on a scratch object: load sprite sheets, define sprite "             \
      "frames.")                                                                                                     \
    S(SUB_PLAYERMAIN, 4, "PlayerMain",                                                                               \
      "In a player's script: runs every frame before the state's subroutine.")                                       \
    S(SUB_PLAYERSTATE, 5, "PlayerState",                                                                             \
      "In a player's script, followed by a state number 0-255 or an alias: runs every frame while "                  \
      "Player.State has that number.")                                                                               \

// ---------------------------------------------------------------------------
// What is generated from the rows for every file.

enum ScriptVariablePlaces { SCRIPTVAR_WHERE_OBJ, SCRIPTVAR_WHERE_PLR, SCRIPTVAR_WHERE_ENG };
// The enumerators are reached by pasting a row's kind word behind SCRIPTVAR_KIND_, so the suffixes
// have to match the words in the rows exactly; a row with an unknown kind does not compile. The
// kind also decides what the row's field column means: a C++ field or lvalue for the first six
// kinds, the suffix of a Read or Write function for the last two.
enum ScriptVariableKinds {
    // The plain case: value and field are both 32 bits, so a read followed by a write of the same
    // value changes nothing. The 16.16 positions and speeds are of this kind and keep their
    // fraction.
    SCRIPTVAR_KIND_INT,
    // By the rule given with the rows, a write of 300 leaves 300 - 256 = 44 and a write of -1
    // leaves 255. A script that counts such a variable below 0 therefore finds 255 and not a
    // negative number.
    SCRIPTVAR_KIND_BYTE,
    // Same width as BYTE but with a sign: 255 written is read as -1, and 200 as 200 - 256 = -56.
    // Player.ControlMode is the row that needs it, because -1 is one of its modes.
    SCRIPTVAR_KIND_SBYTE,
    // Writing is not the inverse of storing a number: 5 written is read back as 1. The key states
    // and the Stage enable switches with 0 or 1 use it, while Player rows with the same range are
    // BYTE rows and keep the number written.
    SCRIPTVAR_KIND_FLAG,
    // Shares its field with an INT row: Object.iXPos and Object.XPos are both XPos. A position of
    // 0x18000 (one and a half pixels) reads as 1, and writing that 1 back stores 0x10000, so even
    // an unchanged write-back moves the object by the lost half pixel.
    SCRIPTVAR_KIND_WHOLE,
    // The field column is still an lvalue that can be read directly, unlike that of a COMPUTED
    // row. Player.EntityNo and Music.CurrentTrack are of this kind: scripts see the engine's
    // number but cannot set it by assignment.
    SCRIPTVAR_KIND_READONLY,
    // There is no stored field behind the variable, so the field column is the tail of a function
    // name: Object.EntityNo with field EntityNo is read through ReadEntityNo. Turning a READONLY
    // row into this kind means changing its field column too.
    SCRIPTVAR_KIND_COMPUTED,
    // Needs both functions, Read and Write followed by the field word, because a write has effects
    // beyond one store. Stage.XBoundary1 is an example: its row says that a changing write sets
    // Stage.NewXBoundary1 as well. Code that stores directly into fields cannot treat these rows
    // like INT rows.
    SCRIPTVAR_KIND_SPECIAL,
};
// How a row treats the [x] after a variable name. All OBJ rows are ENTITY, where leaving out the
// index means the running object. ARRAY is used by Global and Player.Flailing, where the index
// chooses an element and not an entity. The remaining PLR and ENG rows are NONE, since the player
// they address is the active one whatever index is written.
enum ScriptVariableIndexKinds { SCRIPTVAR_INDEX_ENTITY, SCRIPTVAR_INDEX_ARRAY, SCRIPTVAR_INDEX_NONE };
// What kind of instruction an opcode is. The values here are only labels and their order has no
// link to the opcode order: the opcode ranges are given by the SCRIPT_..._FIRST and _LAST
// constants, and ScriptFamiliesInRanges compares the two. A row reaches its enumerator by pasting
// its family word behind SCRIPTFUNC_.
enum ScriptFunctionFamilies {
    // Opcode 0 alone. Its operand list is empty, so the instruction is the opcode and nothing
    // else.
    SCRIPTFUNC_END,
    // Opcodes 1 to 14, all of them written back, with the result in operand 0. Twelve have an
    // operator token; Not and FlipSign have none and can only be written by name.
    SCRIPTFUNC_ARITH,
    // Opcodes 15 to 18. The result goes to CheckResult, which is not an operand, so these rows are
    // NOWB. The compared values are operands 0 and 1.
    SCRIPTFUNC_CHECK,
    // Opcodes 19 to 24. Operand 0 is the jump-table index, so the compared values are operands 1
    // and 2, one place later than in the CHECK rows with the same comparison.
    SCRIPTFUNC_IF,
    // Opcodes 27 to 32, laid out like the IF rows: block index first, then the two compared
    // values. The two families are apart because else and endif take opcodes 25 and 26 between
    // them.
    SCRIPTFUNC_WHILE,
    // Opcode 34 alone. It opens a block and so has the index as operand 0, but it selects by one
    // value and has no comparison, which is why ScriptFunctionRowsAgree leaves it out of the
    // comparing families.
    SCRIPTFUNC_SWITCH,
    // The one family whose opcodes are scattered: 25 and 26, 33, 35 and 36. They lie between the
    // openers, so they are recognised as what is left over when no other range matches. None has
    // operands or a write-back.
    SCRIPTFUNC_CLOSE,
    // Opcode 37 to the end of the table. Both kinds of write-back occur here: Rand returns a
    // result in an operand, DrawSprite only takes inputs. This family grows when a function is
    // added, since new rows go to the end.
    SCRIPTFUNC_BUILTIN,
};
// Comparison numbers, in the order of the comparison rows.
enum ScriptComparisons {
// Takes the ID column and drops the others. The parameters are all named because a comparison row
// has exactly these five columns; a sixth column has to be added here too.
#define KESTAL_SCRIPT_CMP_ENUM(token, ID, ifFunc, whileFunc, op) SCRIPTCMP_##ID,
    // Without explicit values the rows count from 0, so the six rows give 0 to 5 and
    // SCRIPTCMP_COUNT after them becomes 6 by itself. A new comparison row changes the count, the
    // token table size and the loops over comparisons together.
    KESTAL_SCRIPT_COMPARISONS(KESTAL_SCRIPT_CMP_ENUM)
#undef KESTAL_SCRIPT_CMP_ENUM
    SCRIPTCMP_COUNT,
    // What the word NONE in the compare column of a function row becomes. It is given a value
    // outside 0 to SCRIPTCMP_COUNT - 1 so that it cannot equal a real comparison, and it stands
    // after the count so that the count is not affected. Do not use it as an index into a table of
    // comparisons.
    SCRIPTCMP_NONE = -1,
};

// The ids of the script variables, for use as indexes into variableNames and scriptVariableFacts,
// which are filled from the same rows in the same order. With rows 0 to 130, VAR_MAX_CNT is 131,
// one more than the last valid id.
enum ScriptVariables {
// The row's number is deliberately not assigned: the enumerator takes its position instead, and
// the assertions further down compare that position with the written number. Assigning the number
// here would make that comparison true whatever the order of the rows. The dots take in the
// remaining columns, so a column added at the end of the rows does not touch this macro.
#define KESTAL_SCRIPT_VAR_ENUM(number, ID, ...) VAR_##ID,
    // Each row ends in a comma, which is why the count can follow directly as one more enumerator.
    KESTAL_SCRIPT_VARIABLES(KESTAL_SCRIPT_VAR_ENUM)
#undef KESTAL_SCRIPT_VAR_ENUM
    VAR_MAX_CNT
};

// The opcodes, used as indexes into the functions table, scriptFunctionFacts, scriptOperandCounts
// and scriptWritesBack. All of these are generated from the same rows, so the index means the same
// function in each. With rows 0 to 93, FUNC_MAX_CNT is 94.
enum ScriptFunctions {
// Numbered by position like the variables, with the opcode column left for the assertion to
// compare. The prefix also keeps words such as IF, SWITCH and END from clashing with other names.
#define KESTAL_SCRIPT_FUNC_ENUM(opcode, ID, ...) FUNC_##ID,
    // A new function at the end takes the opcode that FUNC_MAX_CNT has now, 94, and pushes the
    // count to 95. Opcodes already in use stay as they are, which a row added in the middle would
    // not allow.
    KESTAL_SCRIPT_FUNCTIONS(KESTAL_SCRIPT_FUNC_ENUM)
#undef KESTAL_SCRIPT_FUNC_ENUM
    FUNC_MAX_CNT
};

// The numbering is part of the bytecode format: each row's number is its
// position, so a row moved or inserted stops the build.
#define KESTAL_SCRIPT_VAR_NUMBER(number, ID, ...) static_assert(VAR_##ID == number, "variable " #ID " moved");
// Expands to one assertion for each row. If a row were inserted after Object.iYPos,
// VAR_OBJECTSTATE would take position 7 while its row still says 6, and the build would stop with
// the name OBJECTSTATE in the message. Renumbering the rows to quiet it would make existing
// bytecode address other variables.
KESTAL_SCRIPT_VARIABLES(KESTAL_SCRIPT_VAR_NUMBER)
#undef KESTAL_SCRIPT_VAR_NUMBER
#define KESTAL_SCRIPT_FUNC_NUMBER(opcode, ID, ...) static_assert(FUNC_##ID == opcode, "function " #ID " moved");
KESTAL_SCRIPT_FUNCTIONS(KESTAL_SCRIPT_FUNC_NUMBER)
#undef KESTAL_SCRIPT_FUNC_NUMBER

// The families' opcode ranges, named by the rows that begin and end them;
// the interpreter's dispatch tells the families apart by them (checked at
// the end of this file). The built-ins run from Rand to the last row.
const int SCRIPT_ARITH_FIRST = FUNC_EQUAL;
// Opcode 14, the last one that is not a check. It lies beyond the last operator token: the tokens
// end with Xor at 12, and Not and FlipSign follow. Use this constant for the range of the family
// and SCRIPT_ARITH_TOKEN_COUNT for the tokens.
const int SCRIPT_ARITH_LAST = FUNC_FLIPSIGN;
// Opcode 15. The offset from here is not a SCRIPTCMP_ number: the checks run equal, greater,
// lower, not equal. CheckLower is 15 + 2, while SCRIPTCMP_LT is 3. Take the comparison of a check
// from its compare field.
const int SCRIPT_CHECK_FIRST = FUNC_CHECKEQUAL;
// Opcode 18. There are four checks against six comparisons: greater-or-equal and lower-or-equal
// exist as if and while forms but have no check function.
const int SCRIPT_CHECK_LAST = FUNC_CHECKNOTEQUAL;
// Opcode 37, right after endswitch. Every opcode from here up is a built-in, so one comparison is
// enough to tell them from the arithmetic, the checks and the control flow below.
const int SCRIPT_BUILTIN_FIRST = FUNC_RAND;
// Taken from the count and not from a named row, so that a function added at the end belongs to
// the range without a change here. The consequence is that an added row has to be of family
// BUILTIN; ScriptFamiliesInRanges refuses an arithmetic or control-flow row in that place.
const int SCRIPT_BUILTIN_LAST = FUNC_MAX_CNT - 1;

// The kinds of subroutine a script can define. Unlike the variables and functions, the value comes
// from the row's number. The tables of names, headers and descriptions below are filled by
// position, so number and position have to agree for a SUB_ value to index them; rows 0 to 5 do.
enum ScriptSubs {
// The first column already is the whole enumerator name, so nothing is pasted in front of it as is
// done with VAR_ and FUNC_.
#define KESTAL_SCRIPT_SUB_ENUM(SUB_ID, number, name, description) SUB_ID = number,
    // Gives SUB_MAIN 0, SUB_PLAYERINTERACTION 1, SUB_DRAW 2, SUB_SETUP 3, SUB_PLAYERMAIN 4 and
    // SUB_PLAYERSTATE 5. There is no counting enumerator here; SCRIPT_SUB_COUNT counts the rows
    // separately.
    KESTAL_SCRIPT_SUBS(KESTAL_SCRIPT_SUB_ENUM)
#undef KESTAL_SCRIPT_SUB_ENUM
};
#define KESTAL_SCRIPT_SUB_NUMBER(SUB_ID, number, name, description)                                              \
    static_assert(SUB_ID == number, "subroutine kind " #SUB_ID " moved");
KESTAL_SCRIPT_SUBS(KESTAL_SCRIPT_SUB_NUMBER)
#undef KESTAL_SCRIPT_SUB_NUMBER
#define KESTAL_SCRIPT_COUNT_ROW(...) +1
const int SCRIPT_SUB_COUNT = 0 KESTAL_SCRIPT_SUBS(KESTAL_SCRIPT_COUNT_ROW);
// Each row turns into +1, so the whole reads 0 +1 +1 and so on, and comes to 12. The counting
// macro takes any number of arguments, which lets it count rows with different columns. Row k of
// the operators has to become opcode FUNC_EQUAL + k, so this count also covers opcodes 1 to 12,
// Equal to Xor.
const int SCRIPT_ARITH_TOKEN_COUNT = 0 KESTAL_SCRIPT_OPERATORS(KESTAL_SCRIPT_COUNT_ROW);
// Slots of the alias table the built-in aliases take.
const int ALIAS_BUILTIN_COUNT = 0 KESTAL_SCRIPT_ALIASES(KESTAL_SCRIPT_COUNT_ROW, KESTAL_SCRIPT_COUNT_ROW);
#undef KESTAL_SCRIPT_COUNT_ROW

// Names of the subroutine kinds, and the stripped header lines that open
// them ("sub ObjectMain" reads as "subObjectMain"; the PlayerState header is
// a prefix, followed by the state).
inline constexpr const char *scriptSubNames[SCRIPT_SUB_COUNT] = {
#define KESTAL_SCRIPT_SUB_NAME(SUB_ID, number, name, description) name,
    KESTAL_SCRIPT_SUBS(KESTAL_SCRIPT_SUB_NAME)
#undef KESTAL_SCRIPT_SUB_NAME
};
// The name column has to be a string literal here: "sub" and the name stand side by side and the
// language joins them into one string while compiling. The entries are in the order of the SUB_
// values. The PlayerState entry is shorter than the line it opens, so it has to be compared as a
// beginning and not as a whole line.
inline constexpr const char *scriptSubHeaders[SCRIPT_SUB_COUNT] = {
#define KESTAL_SCRIPT_SUB_HEADER(SUB_ID, number, name, description) "sub" name,
    KESTAL_SCRIPT_SUBS(KESTAL_SCRIPT_SUB_HEADER)
#undef KESTAL_SCRIPT_SUB_HEADER
};
// When each kind runs, for the tools that describe the language.
inline constexpr const char *scriptSubDescriptions[SCRIPT_SUB_COUNT] = {
#define KESTAL_SCRIPT_SUB_DESCRIPTION(SUB_ID, number, name, description) description,
    KESTAL_SCRIPT_SUBS(KESTAL_SCRIPT_SUB_DESCRIPTION)
#undef KESTAL_SCRIPT_SUB_DESCRIPTION
};
// The object subroutine kinds come first, in the order of ObjectScript's
// entries.
static_assert(SUB_MAIN == 0 && SUB_PLAYERINTERACTION == 1 && SUB_DRAW == 2 && SUB_SETUP == 3 &&
                  SUB_PLAYERMAIN == 4 && SUB_PLAYERSTATE == 5,
              "object subroutines first");
// The number of the first player kind serves as the count of the object kinds, 4, because those
// are numbered 0 to 3 without a gap. The assertion above holds that in place: a new object kind
// placed after the player kinds would not be counted here.
const int SCRIPT_OBJECT_SUB_COUNT = SUB_PLAYERMAIN;

// The built-in aliases at compile time, a row each, so that engine code can
// take a constant's value from its row: ScriptAliasValue("FX_INK") is 2.
struct ScriptBuiltinAlias {
    // Kept with the letter case of the row. ScriptAliasRow compares it exactly, while the check
    // for double names ignores case.
    const char *name;
    // Text and not a number, as the alias stands for a piece of script text. ScriptAliasValue
    // expects decimal digits and nothing else. It knows no sign or 0x prefix: "-1" would come out
    // as -3 * 10 + 1 = -29, because the minus sign lies three below '0'.
    const char *value;
    // May not be empty; ScriptRowsDescribed stops the build for a row without one.
    const char *description;
};
// One entry for each A row, with the AGAIN rows expanding to nothing. The index is therefore a row
// number and not a slot of the alias table, and the two part ways after the AGAIN rows: FX_TINT is
// row 17 here but slot 20 in the table. Go through scriptBuiltinAliasSlots to get from a slot to
// its row.
inline constexpr ScriptBuiltinAlias scriptBuiltinAliases[] = {
#define KESTAL_SCRIPT_ALIAS_ROW(name, value, description) { name, value, description },
#define KESTAL_SCRIPT_ALIAS_AGAIN(name)
    KESTAL_SCRIPT_ALIASES(KESTAL_SCRIPT_ALIAS_ROW, KESTAL_SCRIPT_ALIAS_AGAIN)
#undef KESTAL_SCRIPT_ALIAS_ROW
#undef KESTAL_SCRIPT_ALIAS_AGAIN
};
// Measured from the array, whose length is left to its initialiser. It comes to 22, three fewer
// than ALIAS_BUILTIN_COUNT, which counts the AGAIN rows as well. Loops over rows need this number
// and loops over slots the other. The cast keeps comparisons with int counters free of mixed
// signs.
const int SCRIPT_ALIAS_ROW_COUNT = (int)(sizeof(scriptBuiltinAliases) / sizeof(scriptBuiltinAliases[0]));
// Exact comparison of two strings, letter case included. It is written out because strcmp cannot
// be used in a constant expression, and the alias tables are worked out while compiling. Both
// arguments have to be zero-terminated strings; neither pointer is tested.
constexpr bool ScriptSameText(const char *a, const char *b)
{
    // Ends as the index of the first difference or of the end of a. It cannot run past the end of
    // b: a shorter b has its terminator where a still has a character, which counts as a
    // difference and ends the loop.
    int i = 0;
    while (a[i] && a[i] == b[i]) ++i;
    // True only when the loop stopped at both terminators. For "MENU_1" and "MENU_12" it stops at
    // index 6, where one string has its end and the other a '2', so a name that merely begins like
    // another is not taken for it. Two empty strings are equal.
    return a[i] == b[i];
}
// The row of the built-in alias of that name, or -1 when there is none.
constexpr int ScriptAliasRow(const char *name)
{
    // A plain search from the first row. The table has 22 rows and the uses in this header are
    // worked out at compile time, so no faster structure is needed. The first match is the only
    // one, because ScriptAliasRowsOnce refuses names that occur twice.
    for (int row = 0; row < SCRIPT_ALIAS_ROW_COUNT; ++row) {
        // The case has to match: "FX_INK" is found at row 4, "fx_ink" is not found at all.
        if (ScriptSameText(scriptBuiltinAliases[row].name, name))
            return row;
    }
    // A value no row can have. An AGAIN with a misspelled name puts this -1 into
    // scriptBuiltinAliasSlots, where ScriptAliasRowsOnce finds it and stops the build.
    return -1;
}
// The value of the built-in alias of that name (a decimal number), or -1
// when there is none.
constexpr int ScriptAliasValue(const char *name)
{
    // Kept in a variable because it has to be tested before it can serve as an index.
    const int row = ScriptAliasRow(name);
    // Without this test an unknown name would index the table with -1. The -1 handed back cannot
    // be mistaken for a value, since the rows hold digits and give 0 or more. A misspelled name
    // does not stop the build by itself, so a caller that wants this has to compare the result
    // with -1.
    if (row < 0)
        return -1;
    // Points at the row's own text, which lives as long as the program.
    const char *digits = scriptBuiltinAliases[row].value;
    // Also the result for a row with an empty value, since the loop then has no digit to read.
    int value = 0;
    // Reads from the left: each step moves the digits so far up one decimal place and adds the
    // next. "12" gives 1 and then 1 * 10 + 2 = 12. The built-in values are single digits from 0 to
    // 3, so the loop runs once for them. Neither characters other than digits nor overflow are
    // checked.
    for (int i = 0; digits[i]; ++i) value = value * 10 + (digits[i] - '0');
    // For FX_INK the row's value is "2", so the result is the number 2, ready for a switch or an
    // array size in engine code.
    return value;
}
// The alias table's built-in slots in order, by the row each holds.
inline constexpr int scriptBuiltinAliasSlots[ALIAS_BUILTIN_COUNT] = {
#define KESTAL_SCRIPT_ALIAS_SLOT(name, ...) ScriptAliasRow(name),
#define KESTAL_SCRIPT_ALIAS_AGAIN(name) ScriptAliasRow(name),
    KESTAL_SCRIPT_ALIASES(KESTAL_SCRIPT_ALIAS_SLOT, KESTAL_SCRIPT_ALIAS_AGAIN)
#undef KESTAL_SCRIPT_ALIAS_SLOT
#undef KESTAL_SCRIPT_ALIAS_AGAIN
};
// Whether the slot holds its row's alias again, after the row's own slot.
constexpr bool ScriptAliasSlotRepeats(int slot)
{
    // Only the slots before this one count, so the first slot with a given row is never reported
    // and later ones are. For slot 0 there is nothing to compare and the answer is false. The slot
    // is not checked against the range and has to lie between 0 and ALIAS_BUILTIN_COUNT - 1.
    for (int earlier = 0; earlier < slot; ++earlier) {
        // Slots are compared by the row they hold, which is enough since a name has one row. Slot
        // 17 holds row 2, as slot 2 does, so it is a repeat. Slot 20 holds row 17, which no
        // earlier slot has, so it is not, although it stands after the repeats.
        if (scriptBuiltinAliasSlots[earlier] == scriptBuiltinAliasSlots[slot])
            return true;
    }
    // The slot is the first one for its row, the one that gives the alias its meaning.
    return false;
}
// A name has one row (letter case aside, as the compiler finds names); an
// AGAIN names a row above it.
constexpr bool ScriptAliasRowsOnce()
{
    // Compares without regard to letter case, which ScriptSameText does not do. Setting bit 0x20
    // turns 'A' (0x41) into 'a' (0x61) and leaves small letters and digits as they are. That is
    // enough for the letters, digits and underscores the alias names consist of; it is not a
    // general case conversion.
    auto same = [](const char *a, const char *b) {
        // The loop below tests both strings for their end before it folds the characters. It has
        // to: a terminator with bit 0x20 set becomes 0x20, so two terminators would look equal and
        // the loop would run on past both strings.
        int i = 0;
        while (a[i] && b[i] && (a[i] | 0x20) == (b[i] | 0x20)) ++i;
        // The unfolded characters are right here. If the loop stopped at a difference, the
        // characters differ in any case, and if it stopped at an end, they are equal only when
        // both strings end at this place.
        return a[i] == b[i];
    };
    // Each pair of rows is compared once, the later row a with every row b before it. Row 0 has no
    // earlier row and passes without a comparison.
    for (int a = 0; a < SCRIPT_ALIAS_ROW_COUNT; ++a) {
        // Stopping before a keeps a row from being compared with itself, which would report every
        // name as a double.
        for (int b = 0; b < a; ++b) {
            // Two rows such as FX_INK and FX_Ink would be different names for ScriptAliasRow but
            // the same name in a script, where case does not count, so the second one is refused
            // here.
            if (same(scriptBuiltinAliases[a].name, scriptBuiltinAliases[b].name))
                return false;
        }
    }
    int next = 0; // the next row whose own slot is due
    // Walks the alias table in slot order to compare it with the rows. Since A and AGAIN rows both
    // fill slots, the slots should go through the rows upwards, with steps back only where an
    // AGAIN repeats one.
    for (int slot = 0; slot < ALIAS_BUILTIN_COUNT; ++slot) {
        // Found by name, so it is the same number for an A row and for the AGAIN rows that repeat
        // it.
        const int row = scriptBuiltinAliasSlots[slot];
        // A slot may hold a row already passed or the one that is due now. A negative row is an
        // AGAIN whose name no row has. A row beyond next is one the walk has not come to yet: an
        // AGAIN("FLIP_X") at slot 17 would hold row 19 while row 17 is due, and the check fails.
        if (row < 0 || row > next)
            return false;
        // Adds 1 when the slot holds the row that is due and 0 for a repeat. Slots 0 to 16 bring
        // next to 17; slots 17 to 19 hold rows 2, 3 and 4 and leave it there; slot 20 holds row 17
        // and makes it 18; slot 24 brings it to 22.
        next += row == next;
    }
    // All rows have been met in order, 22 of them. A smaller number would mean that some row has
    // no slot.
    return next == SCRIPT_ALIAS_ROW_COUNT;
}
// Worked out by the compiler and gone from the finished program. As the check stands in a header,
// a bad alias row stops the build of each source file that includes it, and not only of the script
// engine.
static_assert(ScriptAliasRowsOnce(), "a built-in alias is named twice, or AGAIN names no row above it");

// Operand count of an operand list: its comma-separated names.
constexpr int ScriptOperandCount(const char *operands)
{
    // The empty list has to be told apart first, because it has no comma, and neither has a list
    // with one name: "" is 0 operands, "a*" is 1. The End row and the movement built-ins such as
    // DefaultAirMovement have empty lists.
    if (!operands[0])
        return 0;
    // There is one name more than there are commas, so the count starts at 1.
    int n = 1;
    // The comparison adds 1 for a comma and 0 for any other character. "#block, a, b" has two
    // commas and gives 3; the list of DrawNumbers has six and gives 7. A comma counts wherever it
    // stands, also between quotation marks, so an operand name cannot contain one.
    for (int i = 0; operands[i]; ++i) n += operands[i] == ',';
    // The block index of an if, while or switch is included, although a script does not write it:
    // if(a==b) shows two values, but IfEqual has three operands.
    return n;
}

// First character of operand i's name in an operand list.
constexpr char ScriptOperandMark(const char *operands, int operand)
{
    // Position in the list text, not an operand number; n in the loop below counts the commas
    // passed.
    int i = 0;
    // Moves on until as many commas have been passed as the operand's number. The comma itself is
    // passed too, so the loop ends one character behind it. In "#block, a, b" with operand 1 the
    // comma is at position 6 and i ends at 7, the space. For operand 0 the loop does not run at
    // all.
    for (int n = 0; n < operand && operands[i]; ++i) n += operands[i] == ',';
    while (operands[i] == ' ') ++i;
    // For operand 1 of "#block, a, b" this is 'a' at position 8, after the space. It returns '#'
    // for a block index and a quotation mark for a string constant. A result is marked by a '*'
    // behind the name, so it cannot be recognised by this character. For an operand the list does
    // not have, the text is at its end and the terminator 0 comes back.
    return operands[i];
}

// Everything a row says, for the tools that describe the language.
struct ScriptVariableFacts {
    // The same text fills variableNames in ScriptLanguage.cpp, where each entry has 0x20 bytes
    // with the terminator. A name can therefore have at most 31 characters; a longer one does not
    // fit its array and does not compile.
    const char *name;
    // One of the SCRIPTVAR_WHERE_ values: whether the variable belongs to an entity, to the active
    // player or to the engine.
    int where;
    // One of the SCRIPTVAR_KIND_ values. Tools can tell from it what a script can write: READONLY
    // and COMPUTED variables ignore writes.
    int kind;
    // One of the SCRIPTVAR_INDEX_ values, not an index itself: it tells what an [x] after the name
    // means.
    int index;
    // Free text for the reader, and allowed to be empty: the general values and the scratch values
    // have no unit. The check for descriptions does not look at it.
    const char *units;
    // Has to contain text. Long descriptions are written as several literals in the row, which the
    // language joins into this one string.
    const char *description;
};
// Indexed by the VAR_ ids, since the rows come in that order:
// scriptVariableFacts[VAR_OBJECTIXPOS].kind is SCRIPTVAR_KIND_WHOLE. Two columns are left out: the
// number, which is the index, and the field, which is a piece of C++ code and has no value to
// store in a table.
inline constexpr ScriptVariableFacts scriptVariableFacts[VAR_MAX_CNT] = {
#define KESTAL_SCRIPT_VAR_FACTS(number, ID, name, where, kind, field, index, units, description)                    \
    { name, SCRIPTVAR_WHERE_##where, SCRIPTVAR_KIND_##kind, SCRIPTVAR_INDEX_##index, units, description },
    KESTAL_SCRIPT_VARIABLES(KESTAL_SCRIPT_VAR_FACTS)
#undef KESTAL_SCRIPT_VAR_FACTS
};

// What the language says about one function, looked up by opcode. It has no name field: the names
// are in the functions table of ScriptLanguage.cpp, next to the operand counts. The checks below
// read these facts, so that the rows are tested for contradictions against the same data the other
// files use.
struct ScriptFunctionFacts {
    // One of the SCRIPTFUNC_ values. It has to agree with the opcode range the row lies in, which
    // is tested at the end of this header.
    int family;
    // One of the SCRIPTCMP_ values, or SCRIPTCMP_NONE (-1) for a function that does not compare.
    // Test for -1 before using it as an index.
    int compare;
    // One flag for the whole instruction and not for each operand: it says that the write-back
    // step follows, not which operand holds the result. That is marked by the '*' in the operand
    // list. The same flag is kept in scriptWritesBack for loops that need nothing else.
    bool writesBack;
    // The list as the row has it, with its marks. The number of operands is not stored beside it
    // but counted by ScriptOperandCount, so the two cannot disagree.
    const char *operands;
    // May not be empty, also for a function that does nothing: such a row has to say so.
    const char *description;
};

// Pasting turns the row's words into constants: the row of IfEqual yields SCRIPTFUNC_IF,
// SCRIPTCMP_EQ and KESTAL_SCRIPT_NOWB. Words pasted this way are not expanded as macros first, so
// a macro named like a column word elsewhere does not change them. The order of the values has to
// follow the fields of ScriptFunctionFacts.
#define KESTAL_SCRIPT_FUNC_FACTS(opcode, ID, name, family, compare, wb, operands, description)                     \
    { SCRIPTFUNC_##family, SCRIPTCMP_##compare, KESTAL_SCRIPT_##wb, operands, description },
// Gives the words WB and NOWB of the rows their truth value. It can be defined after the macro
// that uses it, because macros are expanded where the rows are listed, in the array below. Both
// words are undefined again afterwards and are not available to other files.
#define KESTAL_SCRIPT_WB true
// A word other than WB or NOWB in a row would leave an unknown name in the table, so a typing
// error there does not compile.
#define KESTAL_SCRIPT_NOWB false
// Has to stand behind the enums whose values it holds and before the checks that read it at
// compile time. It is also what TokensInOpcodeOrder in ScriptLanguage.cpp compares the operator
// and comparison rows with.
inline constexpr ScriptFunctionFacts scriptFunctionFacts[FUNC_MAX_CNT] = {
    KESTAL_SCRIPT_FUNCTIONS(KESTAL_SCRIPT_FUNC_FACTS)
};
#undef KESTAL_SCRIPT_FUNC_FACTS
#undef KESTAL_SCRIPT_WB
#undef KESTAL_SCRIPT_NOWB

// The operand counts, for the hot loops that read them per instruction.
inline constexpr int scriptOperandCounts[FUNC_MAX_CNT] = {
#define KESTAL_SCRIPT_FUNC_SIZE(opcode, ID, name, family, compare, wb, operands, description)                      \
    ScriptOperandCount(operands),
    KESTAL_SCRIPT_FUNCTIONS(KESTAL_SCRIPT_FUNC_SIZE)
#undef KESTAL_SCRIPT_FUNC_SIZE
};

// Whether the write-back step follows, for the same loops.
inline constexpr bool scriptWritesBack[FUNC_MAX_CNT] = {
#define KESTAL_SCRIPT_FUNC_WB(opcode, ID, name, family, compare, wb, operands, description) KESTAL_SCRIPT_WB_##wb,
#define KESTAL_SCRIPT_WB_WB true
#define KESTAL_SCRIPT_WB_NOWB false
    KESTAL_SCRIPT_FUNCTIONS(KESTAL_SCRIPT_FUNC_WB)
#undef KESTAL_SCRIPT_FUNC_WB
#undef KESTAL_SCRIPT_WB_WB
#undef KESTAL_SCRIPT_WB_NOWB
};

// Tells which instructions carry a jump-table index as their operand 0: opcodes 19 to 24, 27 to 32
// and 34. The closing words such as else and loop belong to a block but open none and give false.
// The opcode is used as an index without a check, so it has to lie between 0 and FUNC_MAX_CNT - 1.
constexpr bool ScriptIsBlockOpener(int opcode)
{
    // Asks for the family and not for opcode ranges, because the openers are not in one piece:
    // else, endif and loop lie between them. ScriptFunctionRowsAgree makes sure that these three
    // families are the ones whose operand list begins with '#'.
    return scriptFunctionFacts[opcode].family == SCRIPTFUNC_IF || scriptFunctionFacts[opcode].family == SCRIPTFUNC_WHILE ||
           scriptFunctionFacts[opcode].family == SCRIPTFUNC_SWITCH;
}

// Operand i of a built-in is a string constant.
constexpr bool ScriptOperandIsString(int opcode, int operand)
{
    // The quotation mark is part of the operand list's text, where the row writes it as an escaped
    // character. For LoadPalette operand 0 gives true and operand 1, start, gives false; for
    // AddMenuEntry it is operand 1 that is the string. An operand number beyond the list gives
    // false, since its mark is 0. The opcode itself is not checked.
    return ScriptOperandMark(scriptFunctionFacts[opcode].operands, operand) == '"';
}

// A function with a result operand writes it back; the block openers'
// first operand is their jump-table index.
constexpr bool ScriptFunctionRowsAgree()
{
    // Goes through the whole table, opcode 0 included, so that an added row is tested without a
    // change here. The first contradiction ends the check; the build message does not tell which
    // row it was.
    for (int op = 0; op < FUNC_MAX_CNT; ++op) {
        // A reference, as the facts are only read.
        const ScriptFunctionFacts &f = scriptFunctionFacts[op];
        // The empty list gives 0 operands, so functions without operands skip this loop.
        for (int i = 0; i < ScriptOperandCount(f.operands); ++i) {
            // The first character is enough here, since the mark of a block index stands in front
            // of the name.
            char mark = ScriptOperandMark(f.operands, i);
            // A '#' may stand only at operand 0 of a block opener. Anywhere else it would declare
            // a jump-table index in an instruction that opens no block, for which no statement
            // writes one.
            if (mark == '#' && !(ScriptIsBlockOpener(op) && i == 0))
                return false;
        }
        // The other direction: a block opener has to begin with the index. Together with the loop
        // above, '#' at operand 0 and the three opening families mean the same thing. An opener
        // with an empty list fails too, because its mark is 0.
        if (ScriptIsBlockOpener(op) && ScriptOperandMark(f.operands, 0) != '#')
            return false;
        // The three families that test two values against each other. SWITCH is not among them: it
        // looks for a matching case label and has no comparison of its own.
        bool compares = f.family == SCRIPTFUNC_CHECK || f.family == SCRIPTFUNC_IF || f.family == SCRIPTFUNC_WHILE;
        // Both sides are truth values, so this catches a contradiction in either direction: an If
        // row with NONE, which would have nothing to test, and an Add row with EQ, whose
        // comparison would have no meaning.
        if (compares != (f.compare != SCRIPTCMP_NONE))
            return false;
        // Only arithmetic and built-ins may have a write-back. Checks, openers and closing words
        // take their operands as inputs, so a WB in such a row is refused. The reverse is not
        // demanded: a built-in such as DrawSprite is NOWB and passes.
        if (f.family != SCRIPTFUNC_ARITH && f.family != SCRIPTFUNC_BUILTIN && f.writesBack)
            return false;
    }
    // Reached when no row broke a rule; an empty table would pass as well.
    return true;
}
// Errors of this kind would otherwise show only when a script runs, for instance as a jump through
// the wrong operand. Here they stop the build.
static_assert(ScriptFunctionRowsAgree(), "a function row contradicts its family");

// Every row describes itself: the language reference is printed from them.
constexpr bool ScriptRowsDescribed()
{
    // Loops over the whole array, so no count has to be kept in step with the rows.
    for (const ScriptVariableFacts &v : scriptVariableFacts) {
        // A string is empty when its first character is the terminator. Only the presence of text
        // is tested, not what it says. Empty units pass on purpose, as many variables have none.
        if (!v.description[0])
            return false;
    }
    // Covers the functions that become statements as well as the library calls, for the reference
    // lists all of them.
    for (const ScriptFunctionFacts &f : scriptFunctionFacts) {
        // The functions that do nothing pass, because their rows say so in words. Leaving the text
        // empty is not a way to hide a function from the reference.
        if (!f.description[0])
            return false;
    }
    // Runs over the A rows. The AGAIN rows have no entry in this array, and no description of
    // their own is asked of them.
    for (const ScriptBuiltinAlias &a : scriptBuiltinAliases) {
        // An alias whose meaning seems plain needs text too: the rows of true and false repeat
        // their value there.
        if (!a.description[0])
            return false;
    }
    // Each of the three tables has text in every row.
    return true;
}
// Has to stand after the three tables it reads, since a constant expression can use only what is
// already defined.
static_assert(ScriptRowsDescribed(), "a row of the language has no description");

// The interpreter's dispatch tells the families apart by opcode range: End
// is 0, the arithmetic and the checks follow it, the control flow follows
// them, and every opcode from the first built-in on is a library call.
constexpr bool ScriptFamiliesInRanges()
{
    // Each opcode is compared with the family its place demands. This ties the family column,
    // which a row can state freely, to the ranges, which follow from the order of the rows.
    for (int op = 0; op < FUNC_MAX_CNT; ++op) {
        // What the row claims; the expression below works out what the opcode's place requires.
        const int family = scriptFunctionFacts[op].family;
        // The tests are tried from top to bottom and the first that fits decides. The built-in
        // range has no upper end, so it takes every row added at the end. What fits nothing has to
        // be CLOSE: else 25, endif 26, loop 33, break 35 and endswitch 36. For opcode 33 all range
        // tests fail, so its row has to say CLOSE.
        const bool expected =
            op == FUNC_END                                          ? family == SCRIPTFUNC_END
            : op >= SCRIPT_ARITH_FIRST && op <= SCRIPT_ARITH_LAST   ? family == SCRIPTFUNC_ARITH
            : op >= SCRIPT_CHECK_FIRST && op <= SCRIPT_CHECK_LAST   ? family == SCRIPTFUNC_CHECK
            : op >= SCRIPT_BUILTIN_FIRST                            ? family == SCRIPTFUNC_BUILTIN
            : op >= FUNC_IFEQUAL && op <= FUNC_IFNOTEQUAL           ? family == SCRIPTFUNC_IF
            : op >= FUNC_WEQUAL && op <= FUNC_WNOTEQUAL             ? family == SCRIPTFUNC_WHILE
            : op == FUNC_SWITCH                                     ? family == SCRIPTFUNC_SWITCH
                                                                    : family == SCRIPTFUNC_CLOSE;
        // One wrong row is enough. A dispatch that goes by ranges would run such an instruction as
        // a member of the wrong family.
        if (!expected)
            return false;
    }
    // From here on, asking for an opcode's range and asking for its family give the same answer.
    return true;
}
// When this fails after a row was added, either its family is wrong or it was not put at the end.
// Moving a range constant instead would change how existing opcodes are told apart.
static_assert(ScriptFamiliesInRanges(), "a function row is out of its family's opcode range");
// Compares the ends of neighbouring ranges: 1 follows End at 0, 15 follows FlipSign at 14, and 37
// follows endswitch at 36. The control flow in between, 19 to 36, has no constants of its own and
// is covered by the family check above. With no gap, a chain of upper limits is enough to sort any
// valid opcode.
static_assert(SCRIPT_ARITH_FIRST == FUNC_END + 1 && SCRIPT_CHECK_FIRST == SCRIPT_ARITH_LAST + 1 &&
                  SCRIPT_BUILTIN_FIRST == FUNC_ENDSWITCH + 1,
              "the families follow each other without a gap");

#endif
