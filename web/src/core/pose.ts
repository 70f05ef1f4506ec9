// The pose record (one picture of the pet), the shape and colour-scheme ids, and the particle
// record. Pure data: the behaviour engine makes these, the frame renderer reads them.

export type ShapeId = "tovri" | "dog" | "cat" | "hamster" | "rabbit" | "bear" | "chick";

/** Shape ids in the order the settings page shows them; `tovri` is the default and has no ears. */
export const SHAPES: readonly ShapeId[] = Object.freeze([
  "tovri",
  "dog",
  "cat",
  "hamster",
  "rabbit",
  "bear",
  "chick",
] as const);

export type ColorId = "mint" | "pink" | "yellow" | "blue" | "purple";

export type EyeKind = "open" | "sparkle" | "half" | "blink" | "closed" | "happy" | "focus";

export type PawsKind = "feet" | "dangle" | "keyboard" | "none";

export interface Pose {
  /** Body width, whole, at least 8: horizontal scale w / 18. */
  w: number;
  /** Body height, whole, 6..21: vertical scale h / 18. */
  h: number;
  /** Offset of body, feet, rope and shadow, pixels to the right. */
  dx: number;
  /** Offset of body and feet, negative is up; the shadow stays on the ground. */
  dy: number;
  /** Pixels by which both ears are lowered. */
  earDrop: number;
  /** Pixels by which the left ear is lowered and the right ear raised. */
  earTilt: number;
  eyes: EyeKind;
  lookX: number;
  lookY: number;
  blush: boolean;
  /** Open mouth; replaces the shape's nose and mouth marks. */
  mouth: boolean;
  paws: PawsKind;
  /** Pressed typing paw: -1 none, 0 left, 1 right. */
  pawDown: number;
  /** Lit key of the keyboard prop: -1 none, 0..10 top row, 11..21 bottom row. */
  litKey: number;
  shadow: boolean;
  /** Shape drawn; the target while morphing. */
  shape: ShapeId;
  morphFrom: ShapeId | null;
  /** Morph progress in percent, read only while `morphFrom` is set. */
  morph: number;
  /** Walking phase 0..3, -1 not walking. */
  step: number;
  /** Walking direction: 1 right, -1 left. */
  face: number;
  /** Climbing phase 0..3, -1 not climbing. */
  climb: number;
}

// Key order here is the record's field order: serialised poses are compared as text.
export const POSE_DEFAULTS: Readonly<Pose> = Object.freeze({
  w: 18,
  h: 18,
  dx: 0,
  dy: 0,
  earDrop: 0,
  earTilt: 0,
  eyes: "open",
  lookX: 0,
  lookY: 0,
  blush: false,
  mouth: false,
  paws: "feet",
  pawDown: -1,
  litKey: -1,
  shadow: true,
  shape: "tovri",
  morphFrom: null,
  morph: 100,
  step: -1,
  face: 1,
  climb: -1,
});

const POSE_KEYS = Object.keys(POSE_DEFAULTS) as (keyof Pose)[];

/** A fresh pose: the defaults with the given fields replaced, always in the same field order. */
export function makePose(overrides: Partial<Pose> = {}): Pose {
  const pose = {} as Record<keyof Pose, unknown>;
  for (const key of POSE_KEYS) {
    const value = overrides[key];
    pose[key] = value === undefined ? POSE_DEFAULTS[key] : value;
  }
  return pose as Pose;
}

export type ParticleKind =
  | "heart"
  | "zBig"
  | "zSmall"
  | "sweat"
  | "steam"
  | "star"
  | "rain"
  | "snow";

export interface Particle {
  kind: ParticleKind;
  /** Frame position of the sprite's top-left corner (margin included); fractional. */
  x: number;
  y: number;
  /** Pixels per second. */
  vx: number;
  vy: number;
  /** Vertical acceleration, pixels per second squared. */
  ay: number;
  /** Seconds lived. */
  age: number;
  /** Seconds to live. */
  life: number;
}

export type ParticleExtra = Partial<Pick<Particle, "vx" | "vy" | "ay" | "age" | "life">>;

export function makeParticle(kind: ParticleKind, x: number, y: number, extra: ParticleExtra = {}): Particle {
  const particle: Particle = { kind, x, y, vx: 0, vy: 0, ay: 0, age: 0, life: 1 };
  if (extra.vx !== undefined) particle.vx = extra.vx;
  if (extra.vy !== undefined) particle.vy = extra.vy;
  if (extra.ay !== undefined) particle.ay = extra.ay;
  if (extra.age !== undefined) particle.age = extra.age;
  if (extra.life !== undefined) particle.life = extra.life;
  return particle;
}
