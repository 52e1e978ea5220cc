// "En uso ahora": memory and processor in use and the ten programs using most memory, read again
// every few seconds while the screen is on show, and closing a program (politely, then by force
// when the user agrees).

import { state } from '../state.js';
import { ps } from '../host.js';
import { rerenderIf } from '../shell.js';
import { toast, confirmBox } from '../dialogs.js';
import { esc } from '../format.js';
import { SITE_LABEL } from '../deploy.js';
import { nextDelay, meters, rows, stillOpen, closeToast } from '../procs_model.js';

// The one refresh timer; every drawing of this screen replaces it.
let timer = 0;

function onShow() {
  return state.view === 'procesos' && !!state.cfg.mode && !state.link;
}

function dialogOpen() {
  return !!document.querySelector('#win .backdrop');
}

function arm() {
  clearTimeout(timer);
  timer = setTimeout(tick, nextDelay(state.cache.procs));
}

async function tick() {
  if (!onShow() || state.busy.procs) return;
  // A hidden or minimized window reads nothing; the next turn looks again.
  if (document.visibilityState === 'hidden') {
    arm();
    return;
  }
  state.busy.procs = true;
  try {
    const r = await ps('procs');
    if (r && r.ok === true) state.cache.procs = r;
  } catch {
    // A failed reading keeps the last figures; the loop goes on.
  } finally {
    delete state.busy.procs;
  }
  // Never redraw under a question: the rows it is about would be replaced while it is open.
  if (onShow() && !dialogOpen()) rerenderIf('procesos');
  else if (onShow()) arm();
}

function labelOf(name) {
  const r = state.cache.procs;
  const item = r && Array.isArray(r.items) ? r.items.find((i) => i.name === name) : null;
  return item ? String(item.label || item.name) : name;
}

async function closeProgram(name) {
  const label = labelOf(name);
  // confirmBox shows its texts as text: the label goes in as it came.
  const yes = await confirmBox(`¿Cerrar ${label}?`, 'Si tenés algo sin guardar en ese programa, guardalo antes.', 'Cerrar');
  if (!yes) return;
  let r = await ps('proc_close', { name }).catch(() => null);
  if (stillOpen(r)) {
    const force = await confirmBox(`${label} sigue abierto`, 'Algunos programas quedan escondidos al lado del reloj. ¿Lo cerramos a la fuerza?', 'Forzar cierre', true);
    if (force) r = await ps('proc_close', { name, force: true }).catch(() => null);
  }
  toast(closeToast(label, r));
  delete state.cache.procs;
  rerenderIf('procesos');
}

function meterHtml(title, m) {
  if (!m) return `<section class="card pr-card" aria-label="${title}"><div class="sec-label">${title}</div><b class="big-val">…</b></section>`;
  return `<section class="card pr-card" aria-label="${title}"><div class="sec-label">${title}</div><b class="big-val c-${m.level}">${esc(m.value)}</b>
<span class="pr-bar" aria-hidden="true"><i class="f-${m.level}" style="width:${m.fill}%"></i></span><span>${esc(m.line)}</span></section>`;
}

function rowHtml(p, k) {
  let ico;
  if (p.icon) ico = `<span class="ico-box"><img src="data:image/png;base64,${esc(p.icon)}" width="22" height="22" alt=""></span>`;
  else ico = `<span class="ico-box" aria-hidden="true">${p.system ? '🪟' : '⚙'}</span>`;
  const tag = p.system ? ' <span class="tag sistema">Windows</span>' : '';
  const btn = p.system
    ? '<span class="pr-gap"></span>'
    : `<button type="button" class="btn ghost sm pr-close" data-act="close-${k}" aria-label="Cerrar ${esc(p.label)}">Cerrar</button>`;
  return `<li class="pr-row">${ico}<div class="row-txt"><b>${esc(p.label)}${tag}</b><span>${esc(p.sub)}</span></div><div class="pr-val"><b class="val">${esc(p.mem)}</b><span>${esc(p.cpu)}</span></div>${btn}</li>`;
}

function listHtml() {
  const r = state.cache.procs;
  if (!r) return '<section class="card pr-list pr-wait"><span class="spin sm" aria-hidden="true"></span><span>Midiendo…</span></section>';
  return `<section class="card pr-list" aria-label="Programas en uso"><ul class="rows">${rows(r).map((p, k) => rowHtml(p, k)).join('')}</ul></section>`;
}

export function draw(col) {
  const m = meters(state.cache.procs);
  col.innerHTML = `<header class="page-head pr-head"><div><h1>En uso ahora</h1><p class="sub">Los programas que más memoria y procesador están usando en este momento.</p></div>
<span class="pill"><span class="spin inline" aria-hidden="true"></span>En vivo</span></header>
<div class="pr-cards">${meterHtml('Memoria RAM', m.ram)}${meterHtml('Procesador', m.cpu)}</div>
${listHtml()}
<div class="notice" role="note"><span class="n-ico" aria-hidden="true">ℹ</span><p>Cerrar programas que no estás usando libera memoria de verdad. Windows usa la memoria libre como caché, así que un número alto no siempre es malo: preocupate si la PC se pone lenta. Si la memoria vive al tope, sumar RAM es lo que más ayuda.</p></div>
<footer class="foot-line"><span>Se actualiza cada pocos segundos</span><span>Vorquel · ${SITE_LABEL}</span></footer>`;
  arm();

  // One action per row: the shell gives the focus back by action after each five-second redraw,
  // so a keyboard user stays on their row's button instead of landing on the first one.
  const actions = {};
  rows(state.cache.procs).forEach((p, k) => {
    if (!p.system) actions[`close-${k}`] = () => closeProgram(p.name);
  });
  return { actions };
}
