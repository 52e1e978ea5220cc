// Page zoom and the width classes the style sheet's breakpoints use.

import { scaleFor } from './format.js';

let pending = false;

export function applyScale() {
  const s = scaleFor(window.innerWidth, window.innerHeight);
  document.documentElement.style.zoom = String(s);
  const w = window.innerWidth / s;
  const win = document.getElementById('win');
  win.classList.toggle('lt760', w < 760);
  win.classList.toggle('lt900', w < 900);
  win.classList.toggle('lt700', w < 700);
  win.dataset.scale = String(s);
}

/** Scales now and again on the next frame after each resize (one computation per frame). */
export function followScale() {
  applyScale();
  window.addEventListener('resize', () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      applyScale();
    });
  });
}
