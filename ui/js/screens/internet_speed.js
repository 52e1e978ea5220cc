// "Velocidad de internet": the speed test with its gauge and phases, what the result is good for,
// the plan and history comparisons, and the step-by-step connection check with its one-click fix.

import { state } from '../state.js';
import { ps, save, openUrl, errText } from '../host.js';
import { render, rerenderIf } from '../shell.js';
import { toast } from '../dialogs.js';
import { esc, num } from '../format.js';
import {
  GAUGE_LABELS, gaugePct, fmtMbps, speedVerdict, speedUses, NET_VERDICT, usableNet, onWifi, connText, netChecklist, testTimeText,
  speedSubtitle, phaseChips, PHASES, recordSpeed, shownHistory, historyCompare, historyBars, planCompare, planFromField, measured,
} from '../speed_model.js';

const VIEW = 'velocidad';
const SWEEP_MS = 1100;

let chipTimer = 0;
let animFrame = 0;
let animating = false;
// What the user typed in the plan field, kept across redraws until it is saved.
let planDraft = null;

function reducedMotion() {
  return window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}

function lastResult() {
  const r = state.cfg.lastSpeed;
  return r && typeof r === 'object' ? r : null;
}

// ---- tasks

export async function runSpeed() {
  if (state.busy.speed) return;
  state.busy.speed = true;
  state.busy.speedT0 = Date.now();
  rerenderIf(VIEW);
  clearInterval(chipTimer);
  chipTimer = setInterval(refreshChips, 500);
  let r;
  try {
    r = await ps('speedtest');
  } catch (e) {
    r = { ok: false, error: errText(e) };
  }
  let done = null;
  if (r && r.ok === true) {
    done = recordSpeed(state.cfg, r);
    save();
  } else {
    toast(`No se pudo medir la velocidad: ${esc((r && r.error) || 'sin respuesta')}`);
  }
  clearInterval(chipTimer);
  delete state.busy.speed;
  delete state.busy.speedT0;
  rerenderIf(VIEW);
  if (done && state.view === VIEW && measured(done.down) && !reducedMotion()) sweepGauge(Number(done.down));
}

export async function runNet(fix = false) {
  if (state.busy.net) return;
  state.busy.net = true;
  if (!fix) delete state.cache.net;
  rerenderIf(VIEW);
  try {
    const r = await ps('net', fix ? { fix: true } : {});
    if (usableNet(r)) {
      state.cache.net = r;
      if (fix) toast(r.verdict === 'ok' ? 'Listo, la conexión quedó bien.' : 'Aplicamos el arreglo. Si sigue igual, reiniciá el router.');
    }
  } catch {
    // A check that could not run leaves the card as it was.
  }
  delete state.busy.net;
  rerenderIf(VIEW);
}

// ---- the gauge

const GX = 130;
const GY = 122;
const GR = 96;

function arcPoint(pct, r) {
  const a = Math.PI * (1 - pct / 100);
  return [GX + r * Math.cos(a), GY - r * Math.sin(a)];
}

function paintGauge(value, final) {
  const fill = document.getElementById('sp-fill');
  const numEl = document.getElementById('sp-num');
  if (fill) {
    const pct = gaugePct(value);
    fill.setAttribute('stroke-dasharray', `${pct.toFixed(2)} 100`);
    // A round cap would draw a dot at 0.
    fill.setAttribute('visibility', pct > 0 ? 'visible' : 'hidden');
  }
  if (numEl) numEl.textContent = final ? fmtMbps(value) : String(Math.round(value));
}

function sweepGauge(down) {
  cancelAnimationFrame(animFrame);
  const t0 = performance.now();
  const g = document.getElementById('sp-gauge');
  if (g) g.dataset.anim = 'run';
  animating = true;
  const step = (t) => {
    const k = Math.min(1, (t - t0) / SWEEP_MS);
    const eased = 1 - (1 - k) ** 3;
    if (state.view !== VIEW) {
      animating = false;
      return;
    }
    // A redraw meanwhile drew a new gauge: the sweep goes on on that one.
    paintGauge(down * eased, k >= 1);
    if (k < 1) animFrame = requestAnimationFrame(step);
    else {
      animating = false;
      const el = document.getElementById('sp-gauge');
      if (el) el.dataset.anim = 'done';
    }
  };
  animFrame = requestAnimationFrame(step);
}

function gaugeHtml(r, measuring) {
  const arc = `M${GX - GR} ${GY} A${GR} ${GR} 0 0 1 ${GX + GR} ${GY}`;
  const pct = r && !measuring ? gaugePct(r.down) : 0;
  const labels = GAUGE_LABELS.map((t, i) => {
    const [x, y] = arcPoint(i * 25, GR + 17);
    return `<text x="${x.toFixed(1)}" y="${(y + 4).toFixed(1)}" text-anchor="middle">${t}</text>`;
  }).join('');
  const sweep = measuring ? `<path class="sp-sweep" d="${arc}" pathLength="100" fill="none" stroke-width="14" stroke-linecap="round"/>` : '';
  const mid = measuring
    ? '<b class="sp-busy">Midiendo…</b><span>tarda unos 20 segundos</span>'
    : `<b class="sp-num" id="sp-num">${esc(r ? fmtMbps(r.down) : '—')}</b><span>Mbps de bajada</span>`;
  const name = r ? `${fmtMbps(r.down)} Mbps de bajada` : 'Sin medir';
  return `<div class="sp-gauge" id="sp-gauge" role="img" aria-label="${esc(name)}" data-pct="${pct.toFixed(2)}" data-anim="${animating ? 'run' : 'none'}">
<svg viewBox="0 0 260 132" width="280" height="142" aria-hidden="true" focusable="false"><defs><linearGradient id="sp-grad" x1="0" x2="1" y1="0" y2="0"><stop offset="0" style="stop-color:var(--accent)"/><stop offset="1" style="stop-color:var(--ok)"/></linearGradient></defs>
<path d="${arc}" fill="none" stroke="var(--track)" stroke-width="14" stroke-linecap="round"/>
<path id="sp-fill" d="${arc}" pathLength="100" fill="none" stroke="url(#sp-grad)" stroke-width="14" stroke-linecap="round" stroke-dasharray="${pct.toFixed(2)} 100"${pct > 0 ? '' : ' visibility="hidden"'}/>${sweep}<g class="sp-ticks">${labels}</g></svg>
<div class="sp-mid">${mid}</div></div>`;
}

function chipsInner() {
  const measuring = !!state.busy.speed;
  const chips = phaseChips({ measuring, elapsedMs: Date.now() - (state.busy.speedT0 || Date.now()), hasResult: !!lastResult() });
  return PHASES.map((p, i) => `<li class="chip${chips[i] ? ` ${chips[i]}` : ''}">${p}${chips[i] === 'done' ? ' ✓' : ''}</li>`).join('');
}

function refreshChips() {
  if (state.view !== VIEW) return;
  const el = document.getElementById('sp-chips');
  if (el) el.innerHTML = chipsInner();
}

function gaugeCard(r, measuring) {
  const note = !r && !measuring ? '<p class="sp-note">Mide con servidores de prueba y datos de relleno: no se envía nada tuyo.</p>' : '';
  return `<section class="card sp-card sp-gcard" aria-label="Medidor">${gaugeHtml(r, measuring)}<ol class="sp-chips" id="sp-chips" aria-label="Etapas de la prueba">${chipsInner()}</ol>${note}</section>`;
}

function figuresCard(r) {
  if (!r) {
    return `<section class="card sp-card sp-figs" aria-labelledby="sp-figs-l"><h2 class="sec-label" id="sp-figs-l">Qué vas a ver</h2><p class="sp-big">Bajada, subida y respuesta</p>
<p>Y en palabras simples: si te alcanza para videollamadas, para ver 4K, para jugar online y cuánto tarda en bajar un juego.</p>
<p class="sp-grey">La prueba usa datos como bajar un video. Si estás conectado con los datos del celular, tenelo en cuenta.</p></section>`;
  }
  const ping = r.ping !== null && r.ping !== undefined && Number.isFinite(Number(r.ping)) && Number(r.ping) >= 0 ? num(Math.round(Number(r.ping))) : '—';
  const tiles = [
    [fmtMbps(r.down), 'Mbps bajada'],
    [fmtMbps(r.up), 'Mbps subida'],
    [ping, 'ms respuesta'],
  ].map(([v, l]) => `<div class="sp-tile"><b>${esc(v)}</b><span>${l}</span></div>`).join('');
  const v = speedVerdict(r.down);
  const verdict = v ? `<p class="sp-verdict tint-${v.cls}"><b>${v.word}</b> ${v.text}</p>` : '';
  const uses = speedUses(r)
    .map((u) => `<li><span>${u.use}</span><b${u.color ? ` class="c-${u.color}"` : ''}>${esc(u.value)}</b></li>`)
    .join('');
  return `<section class="card sp-card sp-figs" aria-label="Resultado"><div class="sp-tiles">${tiles}</div>${verdict}<ul class="sp-uses">${uses}</ul></section>`;
}

function planCard(r) {
  const plan = state.cfg.planMbps;
  const cmp = planCompare(plan, r, onWifi(state.cache.net));
  let body;
  if (cmp) {
    body = `<p class="hc-val sp-val c-${cmp.color}">${esc(cmp.value)}</p><span class="sp-bar" aria-hidden="true"><i class="f-${cmp.color}" style="width:${Math.max(0, cmp.pct)}%"></i></span><p class="sp-txt">${esc(cmp.text)}</p>`;
  } else {
    body = '<p class="sp-q">¿Cuántos megas pagás?</p><p class="sp-txt">Ponelo una vez y te decimos si te llega lo que pagás. Está en la factura de internet.</p>';
  }
  const hasPlan = planFromField(plan) !== null;
  const value = planDraft !== null ? planDraft : hasPlan ? String(plan) : '';
  return `<section class="card sp-card sp-plan" aria-labelledby="sp-plan-l"><h2 class="sec-label" id="sp-plan-l">Tu plan</h2>${body}
<form class="sp-form" data-form="plan" novalidate><input type="number" id="sp-plan-in" min="1" max="10000" step="any" inputmode="numeric" placeholder="Ej: 300" aria-label="Megas del plan" value="${esc(value)}"><span>Mb</span><button type="submit" class="btn ghost sm">${hasPlan ? 'Cambiar' : 'Guardar'}</button></form></section>`;
}

function historyCard(r) {
  const shown = shownHistory(state.cfg);
  const value = historyCompare(state.cfg);
  let body;
  if (shown.length) {
    const hs = historyBars(shown);
    const cols = shown
      .map((e, i) => {
        const last = i === shown.length - 1;
        return `<li title="${esc(testTimeText(e.at))}"><i class="${last ? 'now' : ''}" style="height:${hs[i]}px"></i><span>${esc(fmtMbps(e.down))}</span></li>`;
      })
      .join('');
    body = `<ol class="sp-hist" aria-label="Mediciones">${cols}</ol><p class="sp-grey">Mbps de bajada, de la más vieja a la última.</p>`;
  } else {
    body = '<p class="sp-txt">Acá vas a ver si tu internet mejora o empeora con el tiempo.</p>';
  }
  return `<section class="card sp-card sp-histc" aria-labelledby="sp-hist-l"><h2 class="sec-label" id="sp-hist-l">Últimas mediciones</h2><p class="hc-val sp-val">${r ? esc(value) : 'Sin mediciones'}</p>${body}</section>`;
}

function netCard() {
  const n = state.cache.net;
  const checking = !!state.busy.net;
  const busyBtn = (label) =>
    `<button type="button" class="btn ghost sm" data-act="check"${checking ? ' disabled' : ''}>${checking ? '<span class="spin inline" aria-hidden="true"></span> Revisando…' : label}</button>`;
  let body;
  if (!n) {
    body = `<p class="hc-val sp-val">${checking ? 'Revisando…' : 'Sin revisar'}</p><p class="sp-txt">Prueba la red, el router, los nombres de páginas y la web.</p><div class="sp-btns">${busyBtn('Revisar conexión')}</div>`;
  } else if (n.verdict === 'ok') {
    const c = connText(n);
    body = `<p class="hc-val sp-val c-ok">Funciona bien</p><p class="sp-txt">${c ? `${esc(c)}. ` : ''}El router y las páginas responden.</p><div class="sp-btns">${busyBtn('Revisar de nuevo')}</div>`;
  } else {
    const v = NET_VERDICT[n.verdict];
    const list = netChecklist(n)
      .map((s) => `<li><span class="${s.ok ? 'c-ok' : 'c-bad'}" role="img" aria-label="${s.ok ? 'Bien' : 'Falla'}">${s.ok ? '✓' : '✕'}</span> ${s.label}</li>`)
      .join('');
    body = `<p class="hc-val sp-val c-${v.color}">Hay un problema</p><p class="sp-txt sp-verdict-txt">${esc(v.text)}</p><ul class="sp-checks">${list}</ul>
<div class="sp-btns"><button type="button" class="btn primary sm" data-act="fix"${checking ? ' disabled' : ''}>Arreglar</button><button type="button" class="btn ghost sm" data-act="troubleshoot">Solucionador de Windows</button><button type="button" class="link" data-act="check"${checking ? ' disabled' : ''}>Revisar de nuevo</button></div>`;
  }
  return `<section class="card sp-card sp-net" aria-labelledby="sp-net-l"><h2 class="sec-label" id="sp-net-l">Conexión</h2>${body}</section>`;
}

export function draw(col) {
  const r = lastResult();
  const measuring = !!state.busy.speed;
  const btn = measuring
    ? '<button type="button" class="btn primary sm" data-act="measure" disabled><span class="spin xs" aria-hidden="true"></span> Midiendo…</button>'
    : `<button type="button" class="btn primary sm" data-act="measure">${r ? 'Medir de nuevo' : 'Medir velocidad'}</button>`;
  col.innerHTML = `<header class="page-head sp-head"><div><h1>Velocidad de internet</h1><p class="sub">${esc(speedSubtitle(state.cache.net, r))}</p></div>${btn}</header>
<div class="sp-row1">${gaugeCard(r, measuring)}${figuresCard(r)}</div>
<div class="sp-row3">${planCard(r)}${historyCard(r)}${netCard()}</div>`;

  // The first visit of this page life checks the connection by itself, once, after this drawing.
  if (!state.cache.net && !state.busy.net && !state.cache.netTried) {
    state.cache.netTried = true;
    queueMicrotask(() => runNet(false));
  }

  return {
    actions: {
      measure() {
        runSpeed();
      },
      check() {
        runNet(false);
      },
      fix() {
        runNet(true);
      },
      troubleshoot() {
        openUrl('ms-settings:troubleshoot');
      },
    },
    input(e) {
      if (e.target && e.target.id === 'sp-plan-in') planDraft = e.target.value;
    },
    submit(e) {
      if (!e.target || e.target.dataset.form !== 'plan') return;
      const field = e.target.querySelector('#sp-plan-in');
      const plan = planFromField(field ? field.value : '');
      if (plan === null) {
        toast('Poné los megas de tu plan, por ejemplo 300.');
        return;
      }
      planDraft = null;
      state.cfg.planMbps = plan;
      save();
      render();
    },
  };
}
