-- p50, p90 and p99 of each measure per region.
-- Percentiles are nearest rank: of n values in ascending order, the one at
-- rank ceil(n * p / 100); NULL (not measured) is left out.
-- Measures:
--   connect: audio connected after (ms), column audio_connected_after_ms
--   audio_loss: audio send loss over 10% (% of samples), column audio_send_loss_over_10_pct_pct
--   jitter: audio send jitter over 100 ms (% of samples), column audio_send_jitter_over_100_ms_pct
--   frame_rate: video receive frame rate at most 5 fps (% of samples), column video_receive_frame_rate_at_most_5_fps_pct
--   bit_rate: mean actual video receive bit rate (kbps), column mean_actual_video_receive_bit_rate_kbps
SELECT region, measure, max(n) AS calls,
    min(CASE WHEN cum >= (n * 50 + 99) / 100 THEN x END) AS p50,
    min(CASE WHEN cum >= (n * 90 + 99) / 100 THEN x END) AS p90,
    min(CASE WHEN cum >= (n * 99 + 99) / 100 THEN x END) AS p99
FROM (
  SELECT region, measure, x,
    sum(c) OVER (PARTITION BY region, measure ORDER BY x) AS cum,
    sum(c) OVER (PARTITION BY region, measure) AS n
  FROM (
    SELECT region, measure, x, count(*) AS c FROM (
    SELECT region, 'connect' AS measure, audio_connected_after_ms AS x FROM calls WHERE audio_connected_after_ms IS NOT NULL
    UNION ALL
    SELECT region, 'audio_loss' AS measure, audio_send_loss_over_10_pct_pct AS x FROM calls WHERE audio_send_loss_over_10_pct_pct IS NOT NULL
    UNION ALL
    SELECT region, 'jitter' AS measure, audio_send_jitter_over_100_ms_pct AS x FROM calls WHERE audio_send_jitter_over_100_ms_pct IS NOT NULL
    UNION ALL
    SELECT region, 'frame_rate' AS measure, video_receive_frame_rate_at_most_5_fps_pct AS x FROM calls WHERE video_receive_frame_rate_at_most_5_fps_pct IS NOT NULL
    UNION ALL
    SELECT region, 'bit_rate' AS measure, mean_actual_video_receive_bit_rate_kbps AS x FROM calls WHERE mean_actual_video_receive_bit_rate_kbps IS NOT NULL
    ) AS v GROUP BY region, measure, x
  ) AS d
) AS r
GROUP BY region, measure
ORDER BY region, measure;
