// The home panel: greeting, score card with its gauge, tiles, service row, score detail, notice
// and the lifetime results strip.

import { state } from '../state.js';
import { openUrl } from '../host.js';
import { rerenderIf } from '../shell.js';
import { refreshHealth } from '../health.js';
import { esc, greeting } from '../format.js';
import { icon } from '../icons.js';
import { computeScore, scoreLook, partColor, needsFix, scoreHeading, scoreSubline, serviceState, healthIsFresh } from '../score.js';
import { tilesModel, noticeModel, resultsModel, machineLine, gaugeDuration, easeOut } from '../home_model.js';
import { APPOINTMENT_PAGE } from '../deploy.js';
// Update notices: the banner under the header while a new version is known.
import { updateBannerHtml, updateActions } from '../updates.js';
// One-click maintenance: its list, button and footer in the score card, its suggestions box.
import { maintCardHtml, maintFootHtml, maintSuggestionsHtml, maintDrawn, maintActions } from '../maintenance.js';
// Share card: the header's "Compartir resultado" opens its dialog.
import { openShare } from '../share_dialog.js';

const R = 65;
const CIRC = 2 * Math.PI * R;

// The value the gauge last showed, for as long as the page lives: coming back to the panel
// continues from it instead of replaying from 0.
let shown = 0;
let animFrame = 0;
let detailOpen = false;
let waitingReading = false;
let retryTimer = 0;

function reducedMotion() {
  return window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}

function paintGauge(v) {
  const arc = document.getElementById('gauge-arc');
  const num = document.getElementById('gauge-num');
  if (arc) arc.style.strokeDashoffset = String(CIRC * (1 - Math.max(0, Math.min(100, v)) / 100));
  if (num) num.textContent = String(Math.round(v));
}

function animateGauge(total) {
  cancelAnimationFrame(animFrame);
  const from = shown;
  if (from === total || reducedMotion()) {
    shown = total;
    paintGauge(total);
    return;
  }
  const dur = gaugeDuration(from, total);
  const t0 = performance.now();
  const g = document.getElementById('gauge');
  if (g) g.dataset.anim = 'run';
  const step = (t) => {
    const k = easeOut((t - t0) / dur);
    shown = from + (total - from) * k;
    paintGauge(shown);
    if (k < 1) {
      animFrame = requestAnimationFrame(step);
    } else {
      shown = total;
      const el = document.getElementById('gauge');
      if (el) el.dataset.anim = 'done';
    }
  };
  animFrame = requestAnimationFrame(step);
}

function gaugeHtml(score, look) {
  const total = score ? score.total : null;
  const offset = score ? CIRC * (1 - shown / 100) : CIRC;
  const mid = score
    ? `<b class="g-num" id="gauge-num">${Math.round(shown)}</b><span class="g-lbl">SALUD</span>`
    : '<span class="spin sm" aria-hidden="true"></span>';
  const label = score ? `Salud ${total} de 100` : 'Revisando tu PC';
  return `<div class="gauge" id="gauge" role="img" aria-label="${label}" data-total="${total ?? ''}" data-anim="none">
<svg width="140" height="140" viewBox="0 0 140 140" aria-hidden="true" focusable="false"><circle cx="70" cy="70" r="${R}" fill="none" stroke="var(--track)" stroke-width="10"/><circle id="gauge-arc" cx="70" cy="70" r="${R}" fill="none" stroke="var(--${look.color})" stroke-width="10" stroke-linecap="round" stroke-dasharray="${CIRC.toFixed(2)}" style="stroke-dashoffset:${offset.toFixed(2)}" transform="rotate(-90 70 70)"${score ? '' : ' visibility="hidden"'}/></svg>
<div class="g-mid">${mid}</div></div>`;
}

function scoreCardHtml(score) {
  const look = scoreLook(score ? score.total : null);
  const maint = state.busy.maintState;
  let lower = '';
  if (score || (maint && maint.running)) {
    const body = maintCardHtml();
    const footRight = maintFootHtml();
    const link = score
      ? `<button type="button" class="link" data-act="detail" aria-expanded="${detailOpen}">${detailOpen ? 'Ocultar detalle del puntaje' : 'Ver detalle del puntaje'}</button>`
      : '<span></span>';
    lower = `${body}<div class="foot">${link}${footRight}</div>`;
  }
  return `<section class="card score-card" aria-label="Puntaje de salud">
<div class="sc-top">${gaugeHtml(score, look)}
<div class="sc-info"><span class="badge c-${look.color}"><i class="dot"></i>${look.name}</span><h2 class="sc-head">${scoreHeading(score ? score.total : null)}</h2><p class="sc-sub">${scoreSubline(score)}</p></div></div>
${lower}</section>`;
}

function tilesHtml() {
  const tiles = tilesModel(state.cfg);
  if (!tiles) {
    return '<section class="tiles tiles-wait card"><span class="spin sm" aria-hidden="true"></span><span>Leyendo el equipo…</span></section>';
  }
  const items = tiles
    .map((t) => {
      const right = t.button
        ? `<button type="button" class="btn sm ${t.button.solid ? 'primary' : 'ghost'}" data-go="${t.button.page}">${t.button.label}</button>`
        : `<span class="ok-mark" role="img" aria-label="Todo bien" title="Todo bien">${icon('check', 18)}</span>`;
      return `<div class="tile card" data-tile="${t.id}"><span class="ico-box t-${t.color}">${icon(t.icon, 20)}</span><div class="tile-txt"><b>${t.title}</b><span>${esc(t.status)}</span></div>${right}</div>`;
    })
    .join('');
  return `<section class="tiles" aria-label="Resumen">${items}</section>`;
}

function serviceHtml(st) {
  if (!st) return '';
  const { cfg } = state;
  const tinted = st.key === 'warn' || st.key === 'crit';
  const text = `${esc(st.text)} Orden #${esc(cfg.order)}${cfg.testOrder ? ' (de prueba)' : ''}.`;
  return `<section class="card svc${tinted ? ` tint-${st.color}` : ''}" data-svc="${st.key}"><div class="svc-txt"><b class="c-${st.color}">${st.badge}</b> <span>${text}</span></div><button type="button" class="btn sm ${st.key === 'ok' ? 'ghost' : 'primary'}" data-act="turno">Pedir turno</button></section>`;
}

function detailHtml(score) {
  if (!detailOpen || !score) return '';
  const rows = score.parts
    .map((p) => {
      const c = partColor(p);
      const right = needsFix(p)
        ? `<button type="button" class="link" data-go="${p.page}">${p.tip}</button>`
        : `<span class="ok-mark" role="img" aria-label="Todo bien">${icon('check', 16)}</span>`;
      return `<li><i class="dot c-${c}"></i><div class="row-txt"><b>${p.label}</b><span>${esc(p.detail)}</span></div>${right}<span class="bar" aria-hidden="true"><i class="f-${c}" style="width:${Math.round((p.pts / p.max) * 100)}%"></i></span><span class="pts">${p.pts}/${p.max}</span></li>`;
    })
    .join('');
  return `<section class="card detail" aria-label="Detalle del puntaje"><ul class="rows">${rows}</ul></section>`;
}

function noticeHtml() {
  const n = noticeModel(state.cfg.health);
  if (!n) return '';
  const rest = n.rest.map((r) => (typeof r === 'string' ? esc(r) : `<b>${esc(r.b)}</b>`)).join('');
  return `<div class="notice" role="note"><span class="n-ico" aria-hidden="true">ℹ</span><p><b>${esc(n.bold)}</b>${rest}</p></div>`;
}

function resultsHtml() {
  const items = resultsModel(state.cfg);
  if (!items.length) return '';
  const lis = items
    .map((i) => `<li${i.tip ? ` title="${esc(i.tip)}"` : ''}><span class="r-ico">${icon(i.icon, 18)}</span><div><b>${esc(i.value)}</b><span>${i.label}</span></div></li>`)
    .join('');
  return `<section class="card results"><div class="results-head"><h3>Lo que hizo Vorquel por tu PC</h3><span>Desde que lo instalaste</span></div><ul>${lis}</ul></section>`;
}

function keepFresh() {
  const { cfg } = state;
  if (healthIsFresh(cfg.health) || waitingReading) return;
  // After a failed reading, wait a little before asking again instead of spinning on it.
  const since = Date.now() - state.healthFailAt;
  if (state.healthFailAt && since < 30000) {
    clearTimeout(retryTimer);
    retryTimer = setTimeout(() => rerenderIf('inicio'), 30000 - since);
    return;
  }
  waitingReading = true;
  refreshHealth(true).then(() => {
    waitingReading = false;
    rerenderIf('inicio');
  });
}

export function draw(col) {
  const { cfg } = state;
  const health = cfg.health;
  const score = computeScore(health, cfg);
  const st = serviceState(cfg);
  const who = machineLine(health);
  const m = state.busy.maintState;
  const share = score && !(m && !m.running) ? '<button type="button" class="btn sm ghost" data-act="share">Compartir resultado</button>' : '';
  col.innerHTML = `<header class="home-head"><div><h1>${greeting(new Date().getHours())}</h1><p class="sub">${esc(who)}</p></div>${share}</header>
${updateBannerHtml()}
<div class="home-grid${st ? ' has-svc' : ''}">${scoreCardHtml(score)}${tilesHtml()}${serviceHtml(st)}</div>
${detailHtml(score)}
${maintSuggestionsHtml()}
${noticeHtml()}
${resultsHtml()}`;

  if (score) animateGauge(score.total);
  else cancelAnimationFrame(animFrame);
  performance.mark('kx-home');
  maintDrawn();
  keepFresh();

  return {
    actions: {
      ...updateActions,
      ...maintActions,
      detail() {
        detailOpen = !detailOpen;
        rerenderIf('inicio');
      },
      turno() {
        openUrl(APPOINTMENT_PAGE);
      },
      share() {
        openShare();
      },
    },
  };
}
