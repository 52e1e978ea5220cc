// Paints the share card on a canvas from the plan in share_card_model.js.

import { CARD_W, CARD_H, CARD, SHIELD_PATH, CHECK_POINTS, LOGO, RING, TILE, ringColor, tiles, cardTexts } from './share_card_model.js';

function roundRect(ctx, x, y, w, h, r) {
  ctx.beginPath();
  ctx.moveTo(x + r, y);
  ctx.arcTo(x + w, y, x + w, y + h, r);
  ctx.arcTo(x + w, y + h, x, y + h, r);
  ctx.arcTo(x, y + h, x, y, r);
  ctx.arcTo(x, y, x + w, y, r);
  ctx.closePath();
}

function background(ctx) {
  const bg = ctx.createRadialGradient(200, 160, 50, 540, 700, 1200);
  bg.addColorStop(0, CARD.bg[0]);
  bg.addColorStop(0.45, CARD.bg[1]);
  bg.addColorStop(1, CARD.bg[2]);
  ctx.fillStyle = bg;
  ctx.fillRect(0, 0, CARD_W, CARD_H);
  const glow = ctx.createRadialGradient(900, 120, 10, 900, 120, 520);
  glow.addColorStop(0, CARD.glow[0]);
  glow.addColorStop(1, CARD.glow[1]);
  ctx.fillStyle = glow;
  ctx.fillRect(0, 0, CARD_W, CARD_H);
}

function logo(ctx) {
  ctx.save();
  ctx.translate(LOGO.x, LOGO.y);
  ctx.scale(LOGO.scale, LOGO.scale);
  ctx.fillStyle = CARD.logo;
  ctx.fill(new Path2D(SHIELD_PATH));
  ctx.strokeStyle = CARD.white;
  ctx.lineWidth = LOGO.checkWidth;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  ctx.beginPath();
  CHECK_POINTS.forEach(([x, y], i) => (i ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
  ctx.stroke();
  ctx.restore();
}

function ring(ctx, score) {
  const s = Math.max(0, Math.min(100, score));
  ctx.save();
  ctx.lineWidth = RING.width;
  ctx.lineCap = 'round';
  ctx.strokeStyle = CARD.track;
  ctx.beginPath();
  ctx.arc(RING.x, RING.y, RING.r, 0, Math.PI * 2);
  ctx.stroke();
  if (s > 0) {
    const color = ringColor(s);
    ctx.strokeStyle = color;
    ctx.shadowColor = color;
    ctx.shadowBlur = RING.blur;
    ctx.beginPath();
    ctx.arc(RING.x, RING.y, RING.r, -Math.PI / 2, -Math.PI / 2 + (Math.PI * 2 * s) / 100);
    ctx.stroke();
    ctx.shadowBlur = 0;
    ctx.shadowColor = 'transparent';
  }
  ctx.restore();
}

function tileBoxes(ctx, d) {
  ctx.save();
  ctx.fillStyle = CARD.tileFill;
  ctx.strokeStyle = CARD.tileBorder;
  ctx.lineWidth = TILE.border;
  for (const t of tiles(d)) {
    roundRect(ctx, t.x, t.y, t.w, t.h, TILE.radius);
    ctx.fill();
    ctx.stroke();
  }
  ctx.restore();
}

/** Draws the whole card on `canvas` (resized to 1080 × 1350) for the share data `d`. */
export function drawCard(canvas, d) {
  canvas.width = CARD_W;
  canvas.height = CARD_H;
  const ctx = canvas.getContext('2d');
  background(ctx);
  logo(ctx);
  ring(ctx, d.score);
  tileBoxes(ctx, d);
  const measure = (text, f) => {
    ctx.font = f;
    return ctx.measureText(text).width;
  };
  ctx.textBaseline = 'alphabetic';
  for (const t of cardTexts(d, measure)) {
    ctx.font = t.font;
    ctx.fillStyle = t.color;
    ctx.textAlign = t.align;
    ctx.fillText(t.text, t.x, t.y);
  }
}
