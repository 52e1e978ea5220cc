// "Mi equipo": the equipment sheet from the stored health reading, the upgrades worth asking the shop
// about, and "Copiar ficha" through the browser view's own clipboard.

import { state } from '../state.js';
import { wsp } from '../host.js';
import { rerenderIf } from '../shell.js';
import { refreshHealth } from '../health.js';
import { toast } from '../dialogs.js';
import { esc } from '../format.js';
import { icon } from '../icons.js';
import { SITE_LABEL } from '../deploy.js';
import { sheetRows, sheetText, suggestions } from '../equipment_model.js';

const VIEW = 'equipo';
let waiting = false;
let retryTimer = 0;

/** A forced reading, then a redraw; after a failed one, the next try waits a little. */
function readNow() {
  if (waiting) return;
  const since = Date.now() - state.healthFailAt;
  if (state.healthFailAt && since < 30000) {
    clearTimeout(retryTimer);
    retryTimer = setTimeout(() => rerenderIf(VIEW), 30000 - since);
    return;
  }
  waiting = true;
  refreshHealth(true).then(() => {
    waiting = false;
    rerenderIf(VIEW);
  });
}

function upgradesHtml(list) {
  if (!list.length) {
    return `<section class="card eq-none"><span class="ok-mark" aria-hidden="true">${icon('check', 18)}</span><span> Tu equipo no necesita mejoras de hardware por ahora.</span></section>`;
  }
  const rows = list
    .map(
      (s, i) => `<div class="action-row eq-up" data-up="${s.id}"><div class="a-txt"><b id="eq-up-${i}">${esc(s.title)}</b><span>${esc(s.text)}</span></div><button type="button" class="btn sm ghost" data-act="ask" data-i="${i}" aria-describedby="eq-up-${i}">Consultar a Vorquel</button></div>`,
    )
    .join('');
  return `<section class="card eq-ups" aria-label="Mejoras posibles">${rows}</section>`;
}

export function draw(col) {
  const health = state.cfg.health;
  if (!health) {
    col.innerHTML = '<section class="card eq-wait"><span class="spin" aria-hidden="true"></span><span>Leyendo el equipo…</span></section>';
    readNow();
    return {};
  }
  const rows = sheetRows(health);
  const ups = suggestions(health, state.cfg);
  const sheet = rows.map((r) => `<div class="eq-row"><dt>${esc(r.label)}</dt><dd>${esc(r.value)}</dd></div>`).join('');
  col.innerHTML = `<header class="page-head eq-head"><div><h1>Mi equipo</h1><p class="sub">Datos leídos del equipo. No entramos a tus archivos.</p></div><button type="button" class="btn sm ghost" data-act="copy">Copiar ficha</button></header>
<section class="card eq-sheet" aria-label="Ficha del equipo"><dl>${sheet}</dl></section>
<div class="sec-label">Mejoras posibles</div>
${upgradesHtml(ups)}
<footer class="foot-line"><span>Vorquel · servicio técnico y venta de tecnología</span><span>${esc(SITE_LABEL)}</span></footer>`;

  return {
    actions: {
      async copy() {
        try {
          await navigator.clipboard.writeText(sheetText(sheetRows(state.cfg.health || health)));
          toast('Ficha copiada. Pegala donde quieras.');
        } catch {
          toast('No se pudo copiar.');
        }
      },
      ask(el) {
        const s = ups[Number(el.dataset.i)];
        if (s) wsp(s.message);
      },
    },
  };
}
