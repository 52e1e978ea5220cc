// "Compartí tu resultado": the card drawn once when the dialog opens, saved at most once per
// dialog as a PNG in the Pictures folder, put on the clipboard, or sent through WhatsApp.
// The dialog owns its elements and listeners; closing it forgets the saved file.

import { state } from './state.js';
import { inv, ps, openUrl, errText } from './host.js';
import { esc } from './format.js';
import { drawCard } from './share_card.js';
import { shareData, shareFileName, whatsappShareUrl, SHARE_MSG } from './share_card_model.js';

const PNG_URL = 'data:image/png;base64,';

function pngDataUrl(canvas) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      if (!blob) {
        reject(new Error('no se pudo dibujar la imagen'));
        return;
      }
      const r = new FileReader();
      r.onload = () => {
        performance.mark('kx-share-encoded');
        resolve(r.result);
      };
      r.onerror = () => reject(new Error('no se pudo dibujar la imagen'));
      r.readAsDataURL(blob);
    }, 'image/png');
  });
}

/** Opens the dialog for the state as it is now. Answers the dialog's element. */
export function openShare(cfg = state.cfg) {
  performance.mark('kx-share-open');
  const d = shareData(cfg);
  const back = document.createElement('div');
  back.className = 'backdrop';
  back.innerHTML = `<div class="modal share" role="dialog" aria-modal="true" aria-labelledby="sh-t" aria-describedby="sh-x">
<h2 id="sh-t">Compartí tu resultado</h2>
<p id="sh-x">Mostrales a tus amigos cómo quedó tu PC. La imagen no incluye datos personales.</p>
<div class="share-body"><canvas class="share-card" role="img" aria-label="Imagen para compartir: salud ${d.score} de 100"></canvas>
<div class="share-side"><button type="button" class="btn primary" data-s="wsp">Compartir por WhatsApp</button>
<button type="button" class="btn ghost" data-s="copy">Copiar imagen</button>
<button type="button" class="btn ghost" data-s="save">Guardar imagen</button>
<p class="share-msg" role="status">${SHARE_MSG.start}</p></div></div>
<div class="modal-btns"><button type="button" class="btn ghost" data-s="close">Cerrar</button></div></div>`;
  const canvas = back.querySelector('canvas');
  const msg = back.querySelector('.share-msg');
  const setMsg = (html) => {
    msg.innerHTML = html;
  };

  let drawn = false;
  try {
    drawCard(canvas, d);
    drawn = true;
  } catch (e) {
    console.warn(`share card: ${errText(e)}`);
  }
  performance.mark('kx-share-drawn');
  // Encode at once, off the page's thread, so that the first button finds the PNG ready.
  const png = drawn ? pngDataUrl(canvas) : Promise.reject(new Error('no se pudo dibujar la imagen'));
  png.catch(() => {});

  // The saved path, shared by every button of this dialog; a failed save leaves nothing kept, so
  // the user's next click tries again.
  let saving = null;
  function file() {
    if (!saving) {
      saving = (async () => {
        const url = await png;
        // Never hand the host something that is not a whole PNG: it writes whatever it gets.
        if (typeof url !== 'string' || !url.startsWith(PNG_URL) || url.length === PNG_URL.length) throw new Error('no se pudo dibujar la imagen');
        const path = await inv('save_png', { b64: url, name: shareFileName() });
        if (typeof path !== 'string' || !path) throw new Error('el programa no respondió');
        performance.mark('kx-share-saved');
        return path;
      })();
      saving.catch(() => {
        saving = null;
      });
    }
    return saving;
  }

  async function copy() {
    let path;
    try {
      path = await file();
      const r = await ps('clipboard', { path });
      return r && r.ok === true ? { ok: true, html: SHARE_MSG.copied } : { ok: false, html: SHARE_MSG.copyNotOk };
    } catch (e) {
      return { ok: false, html: SHARE_MSG.copyFailed + esc(errText(e)) };
    }
  }

  const actions = {
    async save() {
      try {
        const path = await file();
        setMsg(SHARE_MSG.saved);
        inv('reveal', { path }).catch(() => {});
      } catch (e) {
        setMsg(SHARE_MSG.saveFailed + esc(errText(e)));
      }
    },
    async copy() {
      setMsg((await copy()).html);
    },
    async wsp() {
      const c = await copy();
      openUrl(whatsappShareUrl(d.score));
      // The chat opens either way; only say the image is on the clipboard when it is.
      setMsg(c.ok ? SHARE_MSG.shared : c.html);
    },
    close,
  };

  const prev = document.activeElement;
  function close() {
    back.remove();
    document.removeEventListener('keydown', onKey, true);
    if (prev && prev.isConnected && prev.focus) prev.focus();
  }
  function onKey(e) {
    if (e.key === 'Escape' && back.isConnected) {
      e.stopPropagation();
      close();
    }
  }
  back.addEventListener('click', (e) => {
    if (e.target === back) {
      close();
      return;
    }
    const b = e.target.closest('[data-s]');
    if (b) actions[b.dataset.s]();
  });
  document.addEventListener('keydown', onKey, true);
  document.getElementById('win').appendChild(back);
  back.querySelector('[data-s="wsp"]').focus();
  return back;
}
