// "Programas al iniciar": the programs that start with Windows, switched the way Windows' Task
// Manager does it. Programs of the current user change at once; programs installed for every
// user need Windows' permission prompt, so they wait as pending changes until "Aplicar".

import { state } from '../state.js';
import { ps, psAdmin, save } from '../host.js';
import { rerenderIf } from '../shell.js';
import { toast } from '../dialogs.js';
import { updateTray } from '../tray.js';
import { esc, agoText } from '../format.js';
import { adminMark } from '../icons.js';
import { SITE_LABEL } from '../deploy.js';
import {
  shownState, sortItems, recommended, recommendationText, counts, pendingText, planToggle, pendingChanges, applyResults, doneText, bootCard,
} from '../startup_model.js';

function pending() {
  if (!state.cache.startupPending) state.cache.startupPending = {};
  return state.cache.startupPending;
}

function items() {
  return state.cache.startup ? state.cache.startup.items : null;
}

/**
 * Reads the list unless a reading runs; a failed reading keeps an empty list with its error.
 * Answers the list kept; after a call the host rejected it also says `rejected: true`.
 */
export function loadStartup() {
  if (state.busy.startup) return state.busy.startup;
  const run = (async () => {
    try {
      const r = await ps('startup_list');
      const list = r && Array.isArray(r.items) ? r.items : [];
      state.cache.startup = r && r.ok === false ? { items: list, error: r.error || 'error' } : { items: list };
    } catch (e) {
      state.cache.startup = { items: [], error: (e && e.message) || String(e), rejected: true };
    } finally {
      delete state.busy.startup;
    }
    rerenderIf('arranque');
    return state.cache.startup;
  })();
  state.busy.startup = run;
  return run;
}

/** Takes the answers of `startup_set` into the list, the statistics and the score. */
export function applyStartupResults(result) {
  const list = items() || [];
  const { failures, net } = applyResults(result, list, state.cfg);
  for (const f of failures) toast(esc(f));
  if (net === 0) return;
  save();
  updateTray();
  const done = doneText(net);
  if (done) toast(done);
}

/** One switch action, for one program or for the recommended set. */
export async function toggleStartup(chosen, wanted) {
  const changes = planToggle(chosen, wanted, pending());
  refreshParts();
  if (!changes.length) return;
  const r = await ps('startup_set', { changes }).catch((e) => ({ ok: false, error: (e && e.message) || String(e) }));
  applyStartupResults(r);
  refreshParts();
}

let applying = false;

async function applyPending() {
  const list = items() || [];
  const changes = pendingChanges(list, pending());
  if (!changes.length || applying) return;
  applying = true;
  refreshParts();
  try {
    const r = await psAdmin('startup_set', { changes }).catch((e) => ({ ok: false, error: (e && e.message) || String(e) }));
    if (r && r.cancelled === true) {
      toast('No se aplicaron: Windows no dio permiso.');
      return;
    }
    applyStartupResults(r);
    state.cache.startupPending = {};
  } finally {
    applying = false;
    rerenderIf('arranque');
  }
}

// ---- drawing

function bootCardHtml() {
  const b = bootCard(state.cfg);
  let body;
  if (!b.measured) {
    const hint = b.askAutostart
      ? 'Activá "Abrir al iniciar Windows" en Ayuda y ajustes para medirlo.'
      : 'Prendé o reiniciá la PC y vas a ver cuánto tarda en quedar lista.';
    body = `<b class="big-val">${b.big}</b><span>${hint}</span>`;
  } else {
    body = `<b class="big-val">${esc(b.sec)} segundos</b><span>Desde que iniciaste sesión hasta que la PC quedó lista · ${agoText(b.at)}.</span>`;
    if (b.compare) {
      body += `<span class="su-compare">Antes de tus cambios: <b>${esc(b.compare.before)} s</b> → ahora <b${b.compare.better ? ' class="c-ok"' : ''}>${esc(b.compare.now)} s</b></span>`;
    }
  }
  return `<section class="card su-card" aria-label="Tiempo de arranque"><div class="sec-label">Tiempo de arranque</div>${body}</section>`;
}

function countHtml() {
  const list = items();
  const c = list ? counts(list) : null;
  return c ? `${c.on} de ${c.total}` : '…';
}

function pendingHtml() {
  const list = items() || [];
  const n = pendingChanges(list, pending()).length;
  if (!n) return '';
  return `<section class="card action-row su-pending" aria-label="Cambios pendientes"><div class="a-txt"><b>${pendingText(n)}</b><span>Son programas instalados para todos los usuarios de la PC.</span></div>
<button type="button" class="link" data-act="discard"${applying ? ' disabled' : ''}>Descartar</button>${adminMark()}<button type="button" class="btn primary sm" data-act="apply"${applying ? ' disabled' : ''}>Aplicar</button></section>`;
}

function iconHtml(item) {
  if (typeof item.icon === 'string' && item.icon) return `<span class="ico-box"><img src="data:image/png;base64,${esc(item.icon)}" width="22" height="22" alt=""></span>`;
  return '<span class="ico-box" aria-hidden="true">⚙</span>';
}

function rowHtml(item, p, k) {
  const on = shownState(item, p);
  let tags = '';
  if (item.impact === 'alto') tags += ' <span class="tag pesado">pesado</span>';
  else if (item.impact === 'sistema') tags += ' <span class="tag sistema">sistema</span>';
  if (item.scope === 'machine') tags += ` ${adminMark()}`;
  if (item.exists === false) tags += ' <span class="tag sistema">no encontrado</span>';
  const company = item.company ? esc(item.company) : 'Fabricante desconocido';
  return `<li class="su-row${on ? '' : ' off'}" data-id="${esc(item.id)}">${iconHtml(item)}<div class="row-txt"><b class="su-name">${esc(item.label)}${tags}</b><span>${company} · ${esc(item.name)}</span></div>
<button type="button" class="switch" role="switch" aria-checked="${on}" aria-label="${esc(item.label)}" data-act="toggle-${k}" data-id="${esc(item.id)}"></button></li>`;
}

function listHtml() {
  const list = items();
  if (!list) {
    return '<section class="card su-list su-wait"><span class="spin sm" aria-hidden="true"></span><span>Leyendo programas…</span></section>';
  }
  if (!list.length) {
    // An unreadable list is not an empty one: say so instead of congratulating.
    const text = state.cache.startup.error
      ? `No se pudo leer la lista de programas: ${esc(state.cache.startup.error)}`
      : 'No hay programas que arranquen solos. ¡Excelente!';
    return `<section class="card su-list su-empty"><p>${text}</p></section>`;
  }
  const p = pending();
  const recs = recommendationText(recommended(list, p));
  const head = recs
    ? `<div class="su-recs"><div class="a-txt"><b>${esc(recs.head)}</b><span>${esc(recs.names)}</span></div><button type="button" class="btn primary sm" data-act="recs">Apagar los recomendados</button></div>`
    : '';
  const rows = sortItems(list).map((i, k) => rowHtml(i, p, k)).join('');
  return `<section class="card su-list" aria-label="Programas">${head}<ul class="rows">${rows}</ul></section>`;
}

/**
 * After a switch: the list and the pending card are rebuilt and the count card updated in place,
 * and the switch that had the focus gets it back.
 */
function refreshParts() {
  if (state.view !== 'arranque') return;
  const count = document.getElementById('su-count');
  const slot = document.getElementById('su-slot');
  if (!count || !slot) return;
  const a = document.activeElement;
  const focusId = a && a.dataset && /^toggle-/.test(a.dataset.act || '') ? a.dataset.id : null;
  count.textContent = countHtml();
  slot.innerHTML = pendingHtml() + listHtml();
  if (focusId) {
    const sw = [...slot.querySelectorAll('[role="switch"]')].find((b) => b.dataset.id === focusId);
    if (sw) sw.focus({ preventScroll: true });
  }
}

export function draw(col) {
  if (!items()) loadStartup();
  col.innerHTML = `<header class="page-head su-head"><div><h1>Programas al iniciar</h1><p class="sub">Programas que se abren solos al prender la PC. Cuantos menos, más rápido arranca.</p></div>
<button type="button" class="btn ghost sm" data-act="reload"${state.busy.startup ? ' disabled' : ''}>Actualizar</button></header>
<div class="su-cards">${bootCardHtml()}<section class="card su-card" aria-label="Programas al iniciar"><div class="sec-label">Programas al iniciar</div><b class="big-val" id="su-count">${countHtml()}</b><span>activos</span></section></div>
<div class="su-slot" id="su-slot">${pendingHtml()}${listHtml()}</div>
<div class="notice" role="note"><span class="n-ico" aria-hidden="true">ℹ</span><p>Apagar un programa acá no lo desinstala: solo deja de abrirse solo. Lo podés volver a prender cuando quieras, o abrirlo vos cuando lo necesites. Los marcados como <b>sistema</b> son drivers o seguridad: conviene dejarlos. Los que tienen ${adminMark()} piden permiso de Windows para cambiarse.</p></div>
<footer class="foot-line"><span>Mismo ajuste que el Administrador de tareas de Windows</span><span>Vorquel · ${SITE_LABEL}</span></footer>`;

  // One action per row (see running_programs.js for why); the switch names its program.
  const toggle = (el) => {
    const item = (items() || []).find((i) => i.id === el.dataset.id);
    if (item) toggleStartup([item], !shownState(item, pending()));
  };
  const perRow = Object.fromEntries((items() || []).map((_, k) => [`toggle-${k}`, toggle]));
  return {
    actions: {
      ...perRow,
      reload() {
        if (state.busy.startup) return;
        delete state.cache.startup;
        rerenderIf('arranque');
      },
      recs() {
        toggleStartup(recommended(items() || [], pending()), false);
      },
      discard() {
        state.cache.startupPending = {};
        rerenderIf('arranque');
      },
      apply() {
        applyPending();
      },
    },
  };
}
