// Toasts and the modal question, shared by every screen.

import { asHtml } from './format.js';

/** A short message bubble. `html` may hold simple markup: callers escape outside values. */
export function toast(html, ms = 3200) {
  const box = document.getElementById('toasts');
  const t = document.createElement('div');
  t.className = 'toast';
  t.setAttribute('role', 'status');
  t.innerHTML = html;
  box.appendChild(t);
  setTimeout(() => t.remove(), ms);
  return t;
}

/**
 * A modal question; only its two buttons close it. Answers true or false. Title, text and the
 * confirm label are text (program names pass through here); wrap them in `markup()` from
 * format.js where the caller wrote markup on purpose.
 */
export function confirmBox(title, text, okLabel = 'Aceptar', danger = false) {
  return new Promise((resolve) => {
    const back = document.createElement('div');
    back.className = 'backdrop';
    back.innerHTML = `<div class="modal" role="dialog" aria-modal="true" aria-labelledby="cb-t" aria-describedby="cb-x"><h2 id="cb-t">${asHtml(title)}</h2><p id="cb-x">${asHtml(text)}</p><div class="modal-btns"><button type="button" class="btn ghost" data-a="no">Cancelar</button><button type="button" class="btn ${danger ? 'orange' : 'primary'}" data-a="yes">${asHtml(okLabel)}</button></div></div>`;
    const prev = document.activeElement;
    back.addEventListener('click', (e) => {
      const b = e.target.closest('[data-a]');
      if (!b) return;
      back.remove();
      if (prev && prev.focus) prev.focus();
      resolve(b.dataset.a === 'yes');
    });
    document.getElementById('win').appendChild(back);
    back.querySelector('[data-a="yes"]').focus();
  });
}
