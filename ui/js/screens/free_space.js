// "Liberar espacio": junk by category (the user's own at once, Windows' own through one elevated
// run started at the same moment, the Recycle Bin only after a confirmation), large files and old
// downloads sent to the Recycle Bin one by one as the user chooses, and Windows' monthly clean-up.
// Nothing is deleted that the user did not tick here.

import { state } from '../state.js';
import { ps, psAdmin, save, inv } from '../host.js';
import { rerenderIf } from '../shell.js';
import { toast, confirmBox } from '../dialogs.js';
import { updateTray } from '../tray.js';
import { refreshHealth } from '../health.js';
import { recordScore } from '../score.js';
import { esc, gb, agoText } from '../format.js';
import { adminMark } from '../icons.js';
import { SITE_LABEL } from '../deploy.js';
import {
  CAT_TEXT, fileIcon, scanCats, isSelected, sizeText, junkClosing, junkLeftOf, cleanPlan, cleanOutcome, recordCleaning,
  bigGroups, chosenFiles, bigClosingTitle, applyRecycle, storageSenseAfter,
} from '../free_space_model.js';

const VIEW = 'limpieza';
const errText = (e) => (e && e.message) || String(e);

function junkSel() {
  if (!state.cache.junkSel) state.cache.junkSel = {};
  return state.cache.junkSel;
}

function bigSel() {
  if (!state.cache.bigSel) state.cache.bigSel = {};
  return state.cache.bigSel;
}

/**
 * Measures junk unless a scan runs; the leftover feeds the score's junk part. Answers the scan's
 * result; a call the host rejected answers `{ ok: false, error, rejected: true }`.
 */
export function scanJunk() {
  if (state.busy.scan) return state.busy.scan;
  const run = (async () => {
    let r;
    try {
      r = await ps('junk_scan');
    } catch (e) {
      r = { ok: false, error: errText(e), rejected: true };
    }
    if (r && r.ok === true) {
      state.cache.scan = r;
      state.cfg.junkLeft = junkLeftOf(scanCats(r));
      recordScore(state.cfg);
      save();
      updateTray();
    } else {
      state.cache.scan = { cats: [], error: (r && r.error) || 'error' };
    }
    delete state.busy.scan;
    rerenderIf(VIEW);
    return r;
  })();
  state.busy.scan = run;
  return run;
}

/** One `junk_clean` run of the user's own categories; a rejected call answers `{ ok: false, error, rejected: true }`. */
export function cleanUserJunk(cats) {
  return ps('junk_clean', { cats }).then((r) => r || { ok: false, error: 'sin respuesta' }, (e) => ({ ok: false, error: errText(e), rejected: true }));
}

/** Cleans the ticked categories: the Recycle Bin only once confirmed, both runs at the same time. */
export async function cleanJunk(scan, sel) {
  if (state.busy.junk) return;
  const plan = cleanPlan(scanCats(scan), sel);
  if (!plan.ids.length) return;
  if (plan.emptiesBin) {
    const yes = await confirmBox('¿Vaciar la Papelera?', 'Lo que está en la Papelera se borra definitivamente y no se puede recuperar.', 'Vaciar y liberar', true);
    if (!yes || state.busy.junk) return;
  }
  state.busy.junk = true;
  if (plan.admin.length) state.busy.junkPerm = true;
  rerenderIf(VIEW);

  // The elevated run goes first so that Windows' prompt shows while the user's files are cleaned.
  const adminRun = plan.admin.length
    ? psAdmin('junk_clean_admin', { cats: plan.admin })
      .catch((e) => ({ ok: false, error: errText(e) }))
      .then((r) => {
        delete state.busy.junkPerm;
        rerenderIf(VIEW);
        return r || { ok: false, error: 'sin respuesta' };
      })
    : Promise.resolve(null);
  const userRun = plan.user.length ? cleanUserJunk(plan.user) : Promise.resolve(null);
  const [user, admin] = await Promise.all([userRun, adminRun]);

  const out = cleanOutcome(user, admin);
  if (!out.userFailed) {
    recordCleaning(state.cfg, out);
    save();
  }
  toast(esc(out.toast.text), out.userFailed ? 3200 : 4500);
  delete state.busy.junk;
  delete state.busy.junkPerm;
  delete state.cache.scan;
  refreshHealth(true);
  scanJunk();
  rerenderIf(VIEW);
}

async function searchBig() {
  if (state.busy.big) return;
  state.busy.big = 'search';
  rerenderIf(VIEW);
  try {
    const r = await ps('bigfiles');
    if (r && r.ok === true) {
      state.cache.big = r;
      state.cache.bigSel = {};
    } else {
      toast(`No se pudo buscar: ${esc((r && r.error) || 'error')}`);
    }
  } catch (e) {
    toast(`No se pudo buscar: ${esc(errText(e))}`);
  } finally {
    delete state.busy.big;
    rerenderIf(VIEW);
  }
}

async function sendToBin() {
  if (state.busy.big) return;
  const chosen = chosenFiles(state.cache.big, bigSel());
  if (!chosen.length) return;
  const paths = chosen.map((f) => f.path);
  state.busy.big = 'move';
  refreshBigCard();
  try {
    const r = await ps('recycle', { paths });
    if (r && r.ok === true) {
      const text = applyRecycle(state.cache.big, bigSel(), paths, r);
      // The Recycle Bin has grown: the next drawing measures junk again.
      delete state.cache.scan;
      toast(esc(text), 5000);
    } else {
      toast(`No se pudieron mover: ${esc((r && r.error) || 'error')}`);
    }
  } catch (e) {
    toast(`No se pudieron mover: ${esc(errText(e))}`);
  } finally {
    delete state.busy.big;
    rerenderIf(VIEW);
  }
}

async function setStorageSense(want) {
  if (state.busy.storageSense) return;
  state.busy.storageSense = true;
  rerenderIf(VIEW);
  const r = await ps('storagesense', { enable: want }).catch(() => null);
  const after = storageSenseAfter(r);
  if (state.cfg.health && typeof state.cfg.health === 'object') state.cfg.health.storageSense = after.enabled;
  save();
  toast(after.toast);
  delete state.busy.storageSense;
  rerenderIf(VIEW);
}

// ---- drawing

// Element ids come from the row's place, never from script text: they only pair a box with its label.
function catRow(c, i, sel, cleaning) {
  const on = isSelected(sel, c.id);
  const id = `fs-cat-${i}`;
  const size = sizeText(c);
  const sizeHtml = size === 'al limpiar' ? '<span class="val fs-later">al limpiar</span>' : `<span class="val">${esc(size)}</span>`;
  const desc = Object.hasOwn(CAT_TEXT, c.id) ? CAT_TEXT[c.id] : '';
  return `<li class="fs-cat"><input type="checkbox" id="${id}" data-act="junkSel" data-id="${esc(c.id)}"${on ? ' checked' : ''}${cleaning ? ' disabled' : ''}>
<label class="row-txt" for="${id}"><b>${esc(c.label)}${c.admin === true ? ` ${adminMark()}` : ''}</b><span>${desc}</span></label>${sizeHtml}</li>`;
}

function junkCardInner() {
  const scan = state.cache.scan;
  if (!scan) {
    return '<div class="fs-wait"><span class="spin sm" aria-hidden="true"></span><span>Revisando cuánto se puede liberar…</span></div>';
  }
  const cats = scanCats(scan);
  const sel = junkSel();
  const cleaning = !!state.busy.junk;
  const close = junkClosing({ cats, sel, cleaning, waitingPermission: !!state.busy.junkPerm, browsersOpen: scan.browsersOpen });
  const rows = cats.map((c, i) => catRow(c, i, sel, cleaning)).join('');
  const btn = cleaning
    ? '<span class="spin xs" aria-hidden="true"></span>Liberando…'
    : `${close.needsAdmin ? adminMark() : ''}Liberar espacio`;
  let html = `<ul class="rows fs-cats">${rows}</ul>
<div class="action-row fs-close"><div class="a-txt"><b>${esc(close.title)}</b><span>${esc(close.text)}</span></div><button type="button" class="btn primary" data-act="clean"${close.disabled ? ' disabled' : ''}>${btn}</button></div>`;
  if (scan.rebootPending === true) {
    html += '<div class="notice orange fs-reboot" role="note"><span class="n-ico" aria-hidden="true">⟳</span><p>Windows tiene una actualización esperando un reinicio. Por seguridad, ahora solo limpiamos temporales de más de 7 días y no tocamos Windows Update. Reiniciá la PC y volvé a limpiar.</p></div>';
  }
  return html;
}

function fileRow(f, id, sel, locked) {
  const name = f.name || f.path;
  return `<li class="fs-file"><input type="checkbox" id="${id}" data-act="bigSel" data-path="${esc(f.path)}"${sel[f.path] ? ' checked' : ''}${locked ? ' disabled' : ''}>
<span class="ico-box" aria-hidden="true">${fileIcon(f.ext || name)}</span><label class="row-txt" for="${id}"><b title="${esc(f.path)}">${esc(name)}</b><span>${esc(f.folder)} · ${esc(agoText(f.modified))}</span></label>
<span class="val">${esc(gb(Math.max(0, Number(f.bytes) || 0)))}</span><button type="button" class="link" data-act="reveal" data-path="${esc(f.path)}" aria-label="Ver ${esc(name)}">Ver</button></li>`;
}

function bigCardInner() {
  const big = state.cache.big;
  const busy = state.busy.big;
  if (!big) {
    const btn = busy ? '<span class="spin inline" aria-hidden="true"></span> Buscando…' : 'Buscar';
    return `<div class="action-row"><div class="a-txt"><b>Buscá lo que más ocupa</b><span>Revisamos Descargas, Escritorio, Documentos, Videos, Imágenes y Música. Vos elegís qué borrar: nada se borra solo.</span></div><button type="button" class="btn ghost" data-act="search"${busy ? ' disabled' : ''}>${btn}</button></div>`;
  }
  const sel = bigSel();
  const groups = bigGroups(big).filter((g) => g.files.length);
  let html = '';
  if (!groups.length) {
    html = '<p class="fs-none"><span class="c-ok" aria-hidden="true">✓</span> No encontramos archivos grandes ni descargas viejas. ¡Bien ordenado!</p>';
  }
  for (const g of groups) {
    html += `<div class="fs-group"><div class="a-txt"><b>${esc(g.head)}</b><span>${esc(g.text)}</span></div><ul class="rows">${g.files.map((f, i) => fileRow(f, `fs-${g.key}-${i}`, sel, !!busy)).join('')}</ul></div>`;
  }
  const chosen = chosenFiles(big, sel);
  const moveBtn = busy === 'move' ? '<span class="spin xs" aria-hidden="true"></span>Moviendo…' : 'Mandar a la Papelera';
  html += `<div class="action-row fs-close"><div class="a-txt"><b>${esc(bigClosingTitle(chosen))}</b><span>Van a la Papelera: si te arrepentís, los recuperás desde ahí. El espacio se libera al vaciarla.</span></div>
<button type="button" class="link" data-act="research"${busy ? ' disabled' : ''}>Buscar de nuevo</button><button type="button" class="btn primary" data-act="move"${!chosen.length || busy ? ' disabled' : ''}>${moveBtn}</button></div>`;
  return html;
}

/** Rebuilds one card in place and gives the box that had the focus its focus back. */
function refreshCard(elId, inner) {
  if (state.view !== VIEW) return;
  const card = document.getElementById(elId);
  if (!card) return;
  const a = document.activeElement;
  const focusId = a && card.contains(a) ? a.id : null;
  card.innerHTML = inner();
  if (focusId) {
    const el = document.getElementById(focusId);
    if (el) el.focus({ preventScroll: true });
  }
}

const refreshJunkCard = () => refreshCard('fs-junk', junkCardInner);
const refreshBigCard = () => refreshCard('fs-big', bigCardInner);

export function draw(col) {
  if (!state.cache.scan) scanJunk();
  const sense = !!(state.cfg.health && state.cfg.health.storageSense === true);
  const freed = Number(state.cfg.stats && state.cfg.stats.freedBytes) || 0;
  col.innerHTML = `<header class="page-head fs-head"><div><h1>Liberar espacio</h1><p class="sub">Borramos solo archivos que no hacen falta. Nunca tocamos tus documentos, fotos ni descargas.</p></div>
<button type="button" class="btn ghost sm" data-act="rescan"${state.busy.junk ? ' disabled' : ''}>Volver a revisar</button></header>
<section class="card fs-card" id="fs-junk" aria-label="Archivos basura">${junkCardInner()}</section>
<div class="sec-label">Archivos grandes y descargas viejas</div>
<section class="card fs-card" id="fs-big" aria-label="Archivos grandes y descargas viejas">${bigCardInner()}</section>
<div class="sec-label">Limpieza automática</div>
<section class="card action-row fs-sense"><div class="a-txt"><b id="fs-sense-t">Que Windows se limpie solo cada mes</b><span>Activa el Sensor de almacenamiento de Windows: borra temporales y lo que tenga más de 30 días en la Papelera. Nunca toca Descargas.</span></div>
<button type="button" class="switch" role="switch" aria-checked="${sense}" aria-labelledby="fs-sense-t" data-act="sense"${state.busy.storageSense ? ' disabled' : ''}></button></section>
<footer class="foot-line"><span>Total liberado con Vorquel: ${esc(gb(freed))}</span><span>Vorquel · ${SITE_LABEL}</span></footer>`;

  return {
    actions: {
      rescan() {
        if (state.busy.junk) return;
        delete state.cache.scan;
        scanJunk();
        rerenderIf(VIEW);
      },
      junkSel(el) {
        if (state.busy.junk) return;
        junkSel()[el.dataset.id] = el.checked;
        refreshJunkCard();
      },
      clean() {
        const scan = state.cache.scan;
        if (scan) cleanJunk(scan, junkSel());
      },
      search() {
        searchBig();
      },
      research() {
        if (state.busy.big) return;
        delete state.cache.big;
        searchBig();
      },
      bigSel(el) {
        if (state.busy.big) return;
        const sel = bigSel();
        if (el.checked) sel[el.dataset.path] = true;
        else delete sel[el.dataset.path];
        refreshBigCard();
      },
      move() {
        sendToBin();
      },
      reveal(el) {
        inv('reveal', { path: el.dataset.path }).catch(() => {});
      },
      sense(el) {
        setStorageSense(el.getAttribute('aria-checked') !== 'true');
      },
    },
  };
}
